#include "shell/testing/command_mode_window.h"

#include <gtest/gtest.h>

#include <QTest>

#include "commandlib/ecf_protocol.h"
#include "commandserver/ecf_server_start.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "platform/winmsg/winmsg.h"
#include "shell/frm_main.h"
#include "shell/main_startup.h"
#include "shell/program_hooks.h"
#include "testsupport/pump_until.h"
#include "testsupport/test_child.h"

namespace shelltest {

CommandModeWindow::CommandModeWindow() = default;

void CommandModeWindow::start(bool hidden) {
  // A command channel this process still listened on would be found
  // before the program's and take its clients, which then wait in vain.
  ASSERT_EQ(winmsg::FindWindow(trovecfc::kServerTitle), winmsg::HWND(0))
      << "an earlier test left its command channel listening";
  g_bActivated = false;
  g_bOccupied = false;
  g_bEcfMode = true;
  g_bEcfHidden = hidden;
  shell::Hooks() = {};
  shell::InstallProgramHooks();
  window_ = std::make_unique<frmMain>();
  startup_ = std::make_unique<shell::MainStartup>(*window_);
  startup_->Create(!hidden);
  if (!hidden) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }
  startup_->Activate();
  ASSERT_TRUE(g_bActivated);
}

CommandModeWindow::~CommandModeWindow() {
  // The program's end stops command mode by closing the channel; the
  // window alone going leaves it listening.
  if (const auto disconnect = ECF::Channel().disconnect) disconnect();
  startup_.reset();
  window_.reset();
  shell::Hooks() = {};
  g_bEcfMode = false;
  g_bEcfHidden = false;
  g_bActivated = false;
  g_bOccupied = false;
}

QStringList ClientReplies(const QStringList& commands, int timeoutMs) {
  testsupport::TestChild client("ecfclient", QStringList{"--timeout", QString::number(timeoutMs)} + commands);
  EXPECT_TRUE(client.started());
  EXPECT_TRUE(testsupport::pumpUntil(
      [&] { return client.process().state() == QProcess::NotRunning; }, timeoutMs + 60000));
  client.waitFinished(1000);
  return client.lines();
}

}  // namespace shelltest
