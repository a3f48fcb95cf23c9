#include "commandserver/ecf_server_core.h"

#include <QApplication>
#include <memory>

#include "commandserver/ecf_execute.h"
#include "commandserver/ecf_host.h"
#include "commandserver/ecf_server_start.h"
#include "commandserver/ecf_state.h"
#include "commandserver/ecf_trace.h"
#include "foundations/log_writer.h"
#include "foundations/sys_info.h"
#include "platform/com/variant.h"
#include "platform/dao/lock_wait.h"
#include "foundations/program_state/occupied.h"

namespace ECF {

CommandServer::CommandServer() {
  DesyncTimer.setInterval(50);
  connect(&DesyncTimer, &QTimer::timeout, this, [this] { Tick(); });
}

void CommandServer::Tick() noexcept {
  try {
    DesyncTimer_Timer();
  } catch (...) {
    // A tick never lets an exception into the event loop; the command's
    // own frame has answered it already.
    g_bEcfBusy = false;
    g_bEcfReplied = false;
  }
}

void CommandServer::PostTick() {
  if (m_bTickPosted) return;
  m_bTickPosted = true;
  // Queued, never run here: the callback runs inside the client's send,
  // which must not wait for the command.
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_bTickPosted = false;
        Tick();
      },
      Qt::QueuedConnection);
}

namespace {

// Never destroyed with the statics: a QObject must not outlive the
// application object, nor go at an exit() while that is still up (Qt's X
// connection calls it when the display goes), after some of Qt's own
// globals. It goes when the application object goes; an exit() before that
// leaves it to the process's end.
std::unique_ptr<CommandServer>& server() {
  static std::unique_ptr<CommandServer>& s = *new std::unique_ptr<CommandServer>;
  return s;
}

void releaseServer() { server().reset(); }

}  // namespace

CommandServer& Server() {
  if (!server()) {
    server() = std::make_unique<CommandServer>();
    qAddPostRoutine(&releaseServer);
  }
  return *server();
}

void CommandServer::Callback(std::int32_t reason) {
  User::EcfTrace(QStringLiteral("Callback reveived [%s]: desynchronize"), {QString::number(reason)});
  if (reason == 1) {
    if (g_nEcfPendingCommands < INT32_MAX) ++g_nEcfPendingCommands;
  } else if (reason == 0) {
    g_bEcfConnectRequest = true;
  } else {
    return;
  }
  DesyncTimer.start();
  PostTick();
}

void CommandServer::DesyncTimer_Timer() {
  if (g_bEcfConnectRequest) {
    g_bEcfConnectRequest = false;
    if (auto grant = Channel().grant) grant(SysInfo::HasSwitch(QStringLiteral("ecf_no_timeout")) ? 0 : 1);
    // Commands that came with the request go on at the next tick.
    if (g_nEcfPendingCommands <= 0) {
      DesyncTimer.stop();
    } else {
      PostTick();
    }
    return;
  }
  if (g_nEcfPendingCommands <= 0) {
    DesyncTimer.stop();
    return;
  }
  if (!CanProcess()) return;
  g_bEcfBusy = true;
  g_bEcfReplied = false;
  --g_nEcfPendingCommands;
  // A timer does not fire again inside its own tick: the restart gives a
  // fresh one, so commands already waiting tick during the running command
  // (closing an About box it shows, finding the server busy) and a client
  // connecting meanwhile gets its grant.
  DesyncTimer.stop();
  if (g_nEcfPendingCommands > 0 || g_bEcfConnectRequest) DesyncTimer.start();
  struct Done {
    CommandServer& server;
    ~Done() {
      g_bEcfBusy = false;
      g_bEcfReplied = false;
      // The next command, or a client that connected meanwhile, is taken
      // up as soon as the event loop is back.
      if (g_nEcfPendingCommands > 0 || g_bEcfConnectRequest) {
        server.DesyncTimer.start();
        server.PostTick();
      }
    }
  } done{*this};
  ProcessQueuedCommand();
}

bool CanProcess() {
  try {
    if (const auto& hide = CurrentHost().HideAbout) hide();
    // A dialog or box of the user's that is still up goes on afterwards,
    // mostly to write: nothing may change the archive under it, even where
    // its caller did not take the busy state.
    // Nor may a command start while a statement waits for another
    // program's lock and the window is kept painting.
    return !g_bEcfBusy && !g_bOccupied && QApplication::activeModalWidget() == nullptr &&
           !dao::lockWaitActive();
  } catch (...) {
    return false;
  }
}

bool ProcessQueuedCommand() {
  const std::int32_t dequeued = Channel().dequeue ? Channel().dequeue() : 0;
  User::EcfTrace(QStringLiteral("Desynchronization complete, dequeue return value: %s"),
                 {QString::number(dequeued)});
  const ExecuteOutcome outcome = ExecuteCommand();
  if (outcome.quitting) return outcome.result == ECF_OK;
  if (outcome.result == ECF_OK) {
    User::WriteLog(QStringLiteral("ECF: Sucessfully executed command."), true, LOG_NOTICE);
    return true;
  }
  const ResultReport report = ReportFor(outcome.result, outcome.id);
  if (report.logText) User::WriteLog(*report.logText, true, report.colour);
  if (g_bEcfErrorMessages && report.boxText) {
    if (const auto& box = CurrentHost().ErrorBox) box(*report.boxText);
  }
  // A command that already answered (a reply went out before it failed)
  // gets no second reply.
  if (!outcome.replied && Channel().reply) {
    MarkReplied();
    Channel().reply(trovecfc::ECF_REPLY_ERR, com::MakeI2(outcome.result));
  }
  return false;
}

}  // namespace ECF
