// The dispatcher's operations of the scan, import and recognition commands,
// main program only.

#include "commandserver/ecf_capture_commands_install.h"

#include "commandserver/ecf_builtin_commands.h"
#include "commandserver/ecf_command_services.h"
#include "commandserver/ecf_held.h"
#include "commandserver/ecf_import.h"
#include "commandserver/ecf_ocr_commands.h"
#include "commandserver/ecf_scan_commands.h"
#include "commandserver/ecf_state.h"
#include "foundations/program_state/ecf_acquire_text.h"
#include "foundations/program_state/ecf_import_state.h"
#include "foundations/program_state/ecf_scan_state.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/lock_wait.h"

namespace ECF {
namespace {

// Hands a command back to the dispatcher's own handling. FindCommand's result is dereferenced
// unchecked, so `id` must be a command of the Database group.
EcfResult builtin(std::int16_t id, const CommandArgs& args, CommandReply& reply) {
  return RunBuiltinCommand(*FindCommand(id, CommandGroup::Database), args, reply);
}

}  // namespace

// Binds each command number to a lambda that reads its arguments by position, calls the worker
// function and turns the outcome into a reply.
void InstallCaptureCommands() {
  SetOperation(35, [](const CommandArgs&, CommandReply& reply) {
    return AnswerTrueOnSuccess(SelectScanner(), reply);
  });
  SetOperation(36, [](const CommandArgs& args, CommandReply& reply) {
    // No flag value is refused here, so 31 and 32 both answer true, unlike the three settings
    // below, which pass on their setter's result.
    SetScanFlags(args.Num16(0));
    return AnswerTrueOnSuccess(ECF_OK, reply);
  });
  SetOperation(38, [](const CommandArgs& args, CommandReply& reply) {
    return AnswerTrueOnSuccess(SetScanBits(args.Num16(0)), reply);
  });
  SetOperation(39, [](const CommandArgs& args, CommandReply& reply) {
    return AnswerTrueOnSuccess(SetScanResolution(args.Num16(0)), reply);
  });
  SetOperation(40, [](const CommandArgs& args, CommandReply& reply) {
    return AnswerTrueOnSuccess(SetPaperFormat(args.Num16(0)), reply);
  });
  // Builds the handler for both scan commands. `withInfo` is captured by value because the handler
  // runs long after this call has returned.
  const auto scan = [](bool withInfo) {
    return [withInfo](const CommandArgs& args, CommandReply& reply) {
      ScanInfo info;
      info.name = args.Text(1);
      if (withInfo) {
        for (int i = 2; i <= 6; ++i) info.words << args.Text(i);
        info.postal = args.Text(7);
        info.notes = args.Text(8);
        info.date = args.Text(9);
      }
      const EcfResult result = ScanWithInfo(args.Text(0), info, withInfo);
      // A successful scan may have filed nothing: an empty feeder answers 0, not an error.
      if (result == ECF_OK) reply.Num16(g_nEcfScannedCount);
      return result;
    };
  };
  SetOperation(41, scan(false));
  SetOperation(42, scan(true));
  SetOperation(43, [](const CommandArgs& args, CommandReply& reply) {
    const EcfResult result = ImportFile(args.Text(0), args.Text(1));
    if (result != ECF_OK) return result;
    // ImportFile can succeed without filing a document, so an id of 0 still has to be told apart:
    // held by a lock, or refused, which answers -1.
    if (g_lEcfFirstImportedId != 0) {
      reply.Num32(g_lEcfFirstImportedId);
    } else if (CommandMetHold()) {
      // Answered where every held command is, the lock named.
      return ECF_ERR_UNDEFINED;
    } else {
      reply.Num16(-1);
    }
    return ECF_OK;
  });
  SetOperation(51, [](const CommandArgs& args, CommandReply& reply) {
    const std::int32_t id = GetScannedId(args.Num16(0));
    if (id == 0) return ECF_ERR_INVALIDARG;
    reply.Num32(id);
    return ECF_OK;
  });
  SetOperation(62, [](const CommandArgs& args, CommandReply& reply) {
    const std::int16_t flags = args.Num16(0);
    // The state query, the list edits and a flag value without a run stay
    // with the dispatcher.
    if ((flags & 0x1C) != 0 || (flags & 0x03) == 0) return builtin(62, args, reply);
    // A run stores the recognised texts.
    const dao::LockWaitForWrite asWrite(g_dbMain);
    // Reached only with a run bit and none of 4, 8 and 16: 33 (32 + 1) runs one id over
    // unprocessed documents, while 20 (16 + 4) has gone to the dispatcher.
    const bool unprocessed = (flags & 0x20) != 0;
    const bool subtrees = (flags & 0x40) != 0;
    // Bit 1 is tested first, so flags 3 runs the single id and leaves the list alone.
    if (flags & 0x01) {
      // The id sits at index 1 behind a 0: id 57 gives {0, 57}.
      QList<std::int32_t> one{0, args.Num32(1)};
      return AnswerTrueOnSuccess(ApplyOcr(one, unprocessed, subtrees), reply);
    }
    return AnswerTrueOnSuccess(ApplyOcr(g_alEcfOcrList, unprocessed, subtrees), reply);
  });
  SetOperation(63, [](const CommandArgs& args, CommandReply& reply) {
    const EcfResult result = AcquireText(args.Num32(0));
    // The text is a global that outlives the command, so it is read only on success; otherwise an
    // earlier document's text could be answered.
    if (result == ECF_OK) reply.Str(g_sEcfAcquiredText);
    return result;
  });
}

}  // namespace ECF
