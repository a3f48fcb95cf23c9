#include "commandserver/ecf_held.h"

#include "foundations/database_in_use.h"
#include "foundations/held_box_route.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/dao_error.h"

namespace ECF {

namespace {

// The running command's waits (commands run one at a time, on the user
// interface thread).
CommandWaits* g_running = nullptr;

QString lockText(int number, const QString& description) {
  return description + QStringLiteral(" (") + QString::number(number) + QLatin1Char(')');
}

}  // namespace

// Each wait keeps its own bound (a read's, a write's); the command as a
// whole never waits longer than the longer of them.
CommandWaits::CommandWaits(const CommandSpec& spec)
    : waits_(WritesArchive(spec.id) ? &g_dbMain : nullptr, dao::LockWaitNesting::Task),
      outer_(g_running),
      windowRoute_(User::SetHeldBoxRoute(nullptr)) {
  g_running = this;
}

CommandWaits::~CommandWaits() {
  g_running = outer_;
  User::SetHeldBoxRoute(windowRoute_);
}

bool CommandMetHold() { return g_running != nullptr && g_running->Met(); }

void CommandWaits::NoteHeld(const dao::DaoError& error) {
  if (!heldError_) heldError_ = lockText(error.number(), error.description());
}

bool CommandWaits::Met() const { return heldError_.has_value() || waits_.spent(); }

QString CommandWaits::Lock() const {
  if (heldError_) return *heldError_;
  return lockText(dao::err::Locked, dao::DaoError::make(dao::err::Locked).description());
}

EcfResult AnswerHeld(const CommandSpec& spec, CommandReply& reply, const QString& lock) {
  User::WriteLog(TraceName(spec) + QStringLiteral(" was not carried out. ") +
                     User::DatabaseInUseText() + QLatin1Char(' ') + lock,
                 true, LOG_ERROR);
  switch (spec.held) {
    case HeldAnswer::Err3:
      return ECF_ERR_BUSY;
    case HeldAnswer::Err7:
      return ECF_ERR_INVALIDARG;
    case HeldAnswer::False:
      reply.Bool(false);
      return ECF_OK;
    case HeldAnswer::MinusOne:
      reply.Num16(-1);
      return ECF_OK;
    case HeldAnswer::None:
      return ECF_OK;
    case HeldAnswer::Err31:
    case HeldAnswer::Undecided:
      break;
  }
  return ECF_ERR_UNDEFINED;
}

}  // namespace ECF
