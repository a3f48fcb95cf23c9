#pragma once
// Where a command of the channel meets another program's hold of the
// archive (its main database or a sub database), one place decides what
// the client is told. Every command runs as one task of lock waits: it
// waits for the hold once, within one bound for all its waits, and every
// later statement that meets the hold fails at once. A command that failed
// for the hold gets the answer its row of the command table gives
// (HeldAnswer), whatever the operation made of the failure, and the log
// names the lock once. A command that succeeded all the same (a document
// stored in another sub database, an archive opened while one of its sub
// databases is held) keeps its own answer.

#include <QString>
#include <optional>

#include "commandserver/ecf_command_table.h"
#include "commandserver/ecf_execute.h"
#include "commandserver/ecf_results.h"
#include "platform/dao/lock_wait.h"

namespace dao {
class DaoError;
}
namespace User {
class HeldBoxRoute;
}

namespace ECF {

// The lock waits of one command, for as long as it lives; made by the
// dispatcher around the command's operation. A command that is going to
// write waits for any hold as long as a write waits (dao::LockWaitForWrite).
class CommandWaits {
 public:
  explicit CommandWaits(const CommandSpec& spec);
  ~CommandWaits();
  CommandWaits(const CommandWaits&) = delete;
  CommandWaits& operator=(const CommandWaits&) = delete;

  // A held error that reached the dispatcher: the hold was met even where
  // no wait ran out (a file another program opened exclusively).
  void NoteHeld(const dao::DaoError& error);
  // Whether another program's hold stopped a statement of the command.
  bool Met() const;
  // The lock as the log names it: "Could not update; currently locked.
  // (3218)".
  QString Lock() const;

 private:
  dao::LockWaitTask waits_;
  std::optional<QString> heldError_;
  CommandWaits* outer_;
  // A window action's box route, set aside: the client is answered, not
  // the user.
  User::HeldBoxRoute* windowRoute_;
};

// Whether another program's hold has stopped a statement of the running
// command. An operation whose own work passes such failures over (a search
// that fills what it could) asks, so as not to answer success.
bool CommandMetHold();

// Answers a command that another program's hold stopped: logs it with the
// lock, and sends the row's answer unless a reply already went out. The
// result the server core then answers: the <ERR> code, or 0 when the
// answer went out here (or the command has none).
EcfResult AnswerHeld(const CommandSpec& spec, CommandReply& reply, const QString& lock);

}  // namespace ECF
