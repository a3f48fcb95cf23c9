/*
 * Takes the command waiting on the channel from its id to a finished outcome. ExecuteCommand looks
 * the id up in the command tables, then runs the operation put in with SetOperation or, failing
 * that, the built-in one. The operation pulls its arguments through CommandArgs and answers
 * through CommandReply; an unusable argument leaves it as an exception whose code becomes the
 * result. Exceptions end here as result codes, and the outcome tells the caller whether a reply
 * went out.
 */
#include "commandserver/ecf_execute.h"

#include <QCoreApplication>
#include <map>
#include <optional>
#include <string>

#include "commandserver/ecf_arguments.h"
#include "commandserver/ecf_builtin_commands.h"
#include "commandserver/ecf_held.h"
#include "commandserver/ecf_host.h"
#include "commandserver/ecf_server_start.h"
#include "commandserver/ecf_state.h"
#include "commandserver/ecf_trace.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/program_globals.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"
#include "platform/dao/dao_error.h"

namespace ECF {
namespace {

// Ends a command whose argument cannot be used.
struct ArgumentFailure {
  EcfResult result;
};

// Without an arg callback every index reads as empty text: Text returns it as it is, while the
// numbers leave the verdict to ParseNumber. The text is taken with its byte count, so that a NUL
// in the middle can be seen at all.
QString rawArgument(int index) {
  const auto fetch = Channel().arg;
  if (!fetch) return {};
  com::BstrPtr text(fetch(index));
  const std::string bytes = com::BstrBytes(text.get());
  // A NUL byte would cut a path or a name short.
  if (bytes.find('\0') != std::string::npos) throw ArgumentFailure{ECF_ERR_INVALIDARG};
  return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

std::int32_t number(int index, int bits) {
  const NumberArg n = ParseNumber(rawArgument(index), bits);
  if (!n.ok()) throw ArgumentFailure{n.error};
  return n.value;
}

void logFailure(const CommandSpec& spec, const std::exception& e) {
  User::WriteLog(
      QStringLiteral("ECF: %1 failed: %2").arg(TraceName(spec), QString::fromLocal8Bit(e.what())),
      true, LOG_ERROR);
}

// Made on first use, so the table exists whenever the first install runs, even during static
// initialisation.
std::map<std::int16_t, Operation>& operations() {
  static std::map<std::int16_t, Operation> table;
  return table;
}

}  // namespace

QString CommandArgs::Text(int index) const { return rawArgument(index); }
std::int16_t CommandArgs::Num16(int index) const { return std::int16_t(number(index, 16)); }
std::int32_t CommandArgs::Num32(int index) const { return number(index, 32); }
bool CommandArgs::Flag(int index) const { return ParseFlag(rawArgument(index)); }

// Takes over value: it is cleared here whether it was sent or dropped as a second reply, so a
// caller must not clear it again.
void CommandReply::send(std::int32_t kind, com::VARIANT value) {
  if (!sent_) {
    sent_ = true;
    // First: a client may act on the reply before the send returns.
    MarkReplied();
    if (const auto reply = Channel().reply) reply(kind, value);
  }
  com::VariantClear(&value);
}
void CommandReply::Bool(bool value) { send(trovecfc::ECF_REPLY_BOOL, com::MakeBool(value)); }
void CommandReply::Num16(std::int16_t value) { send(trovecfc::ECF_REPLY_NUM, com::MakeI2(value)); }
void CommandReply::Num32(std::int32_t value) { send(trovecfc::ECF_REPLY_NUM, com::MakeI4(value)); }
void CommandReply::Str(const QString& text) {
  send(trovecfc::ECF_REPLY_STR, com::MakeBstr(text.toUtf8().toStdString()));
}
void CommandReply::Err(std::int16_t code) {
  // sent_ stays false here, so the dispatcher can still send the one reply later.
  if (!sent_ && held_ && held_()) {
    withheld_ = true;
    return;
  }
  send(trovecfc::ECF_REPLY_ERR, com::MakeI2(code));
}

EcfResult AnswerTrueOnSuccess(EcfResult result, CommandReply& reply) {
  if (result == ECF_OK) reply.Bool(true);
  return result;
}

// A second install for the same id replaces the first.
void SetOperation(std::int16_t id, Operation operation) { operations()[id] = std::move(operation); }

ExecuteOutcome ExecuteCommand() {
  Host& host = CurrentHost();
  if (host.HideAbout) host.HideAbout();
  ExecuteOutcome outcome;
  outcome.id = Channel().commandId ? CommandId16(Channel().commandId()) : 0;

  const CommandSpec* spec = nullptr;
  if (g_bEcfDatabaseLoaded) spec = FindCommand(outcome.id, CommandGroup::Database);
  if (!spec) spec = FindCommand(outcome.id, CommandGroup::Global);
  // To a reader, a main-program command looks like an unknown id and gets the same code.
  if (spec && spec->mainOnly && host.reader) spec = nullptr;

  if (!spec) {
    outcome.result = g_bEcfDatabaseLoaded ? ECF_ERR_UNKNOWNCMD : ECF_ERR_NODATABASE;
  } else {
    User::EcfTrace(TraceName(*spec));
    outcome.quitting = spec->id == 7;
    CommandArgs args;
    CommandWaits waits(*spec);
    // The lambda keeps a reference to waits, so waits must be declared before reply and outlive
    // it.
    CommandReply reply([&waits] { return waits.Met(); });
    try {
      const auto installed = operations().find(spec->id);
      if (installed != operations().end())
        outcome.result = installed->second(args, reply);
      else
        outcome.result = RunBuiltinCommand(*spec, args, reply);
    } catch (const ArgumentFailure& failure) {
      outcome.result = failure.result;
    } catch (const dao::DaoError& e) {
      // Another program's hold is named once, with the command's answer.
      if (e.held())
        waits.NoteHeld(e);
      else
        logFailure(*spec, e);
      outcome.result = ECF_ERR_UNDEFINED;
    } catch (const std::exception& e) {
      logFailure(*spec, e);
      outcome.result = ECF_ERR_UNDEFINED;
    } catch (...) {
      User::WriteLog(QStringLiteral("ECF: %1 failed.").arg(TraceName(*spec)), true, LOG_ERROR);
      outcome.result = ECF_ERR_UNDEFINED;
    }
    // What the command did for itself stands where it succeeded all the
    // same; a failure that met another program's hold is answered as the
    // table says, whatever the operation made of it.
    const bool succeeded = outcome.result == ECF_OK && !reply.withheld() &&
                           (reply.sent() || spec->reply == ReplyKind::None);
    // A merge stopped by a hold returns ECF_ERR_BUSY, for instance; with waits.Met() true, the
    // result of AnswerHeld replaces that code. ECF_OK without the reply the table expects counts
    // as a failure too.
    if (!succeeded && waits.Met()) outcome.result = AnswerHeld(*spec, reply, waits.Lock());
    // Read last, because AnswerHeld is given the reply as well.
    outcome.replied = reply.sent();
  }
  QCoreApplication::processEvents();
  return outcome;
}

}  // namespace ECF
