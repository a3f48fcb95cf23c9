#pragma once
// The dispatcher: reads the current command of the channel, checks that it
// may run, traces it, converts its arguments, runs it and sends its success
// reply. Every command gets exactly one reply (or none, for the commands
// that have none): the frame knows whether one went out.

#include <QString>
#include <cstdint>
#include <functional>

#include "commandserver/ecf_command_table.h"
#include "commandserver/ecf_results.h"
#include "platform/com/com_types.h"

namespace ECF {

// The arguments of the current command, converted on demand. A conversion
// that fails (missing or empty number: 8; not a number, too big, or a NUL
// byte in the text: 7) ends the command with that result.
class CommandArgs {
 public:
  QString Text(int index) const;
  std::int16_t Num16(int index) const;
  std::int32_t Num32(int index) const;
  bool Flag(int index) const;
};

// The reply of the running command; at most one goes out.
class CommandReply {
 public:
  CommandReply() = default;
  // `held` tells whether another program's hold has stopped the command: an
  // error reply given after that is left to the dispatcher (withheld()),
  // which answers such a command in one way (ecf_held.h).
  explicit CommandReply(std::function<bool()> held) : held_(std::move(held)) {}

  void Bool(bool value);
  void Num16(std::int16_t value);
  void Num32(std::int32_t value);
  void Str(const QString& text);
  void Err(std::int16_t code);
  bool sent() const { return sent_; }
  bool withheld() const { return withheld_; }

 private:
  void send(std::int32_t kind, com::VARIANT value);
  std::function<bool()> held_;
  bool sent_ = false;
  bool withheld_ = false;
};

// The usual success reply: a result of 0 is answered "<BOOL>1"; any other
// result is returned for the server to answer.
EcfResult AnswerTrueOnSuccess(EcfResult result, CommandReply& reply);

// An operation of a command; it sends its own success reply.
using Operation = std::function<EcfResult(const CommandArgs&, CommandReply&)>;

// Installs the operation of a command whose work lives in another module.
// Until one is installed the command answers ECF_ERR_UNKNOWNCMD.
void SetOperation(std::int16_t id, Operation operation);

struct ExecuteOutcome {
  EcfResult result = ECF_OK;
  std::int16_t id = 0;
  bool replied = false;
  // The program is ending (ECF_CMD_QUIT): nothing more is logged.
  bool quitting = false;
};

// Runs the current command of the channel.
ExecuteOutcome ExecuteCommand();

}  // namespace ECF
