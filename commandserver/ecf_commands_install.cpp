// The dispatcher's operations of the scan, import, recognition, print and
// export commands. PRINT and OCRPROCESS keep their list modes in the
// dispatcher: only the modes that print or recognise are served here.

#include "commandserver/ecf_builtin_commands.h"
#include "commandserver/ecf_capture_commands_install.h"
#include "commandserver/ecf_command_services.h"
#include "commandserver/ecf_export.h"
#include "commandserver/ecf_new_database.h"
#include "commandserver/ecf_print_export.h"
#include "commandserver/ecf_state.h"
#include "foundations/program_state/reader_edition.h"

namespace ECF {
namespace {

EcfResult builtin(std::int16_t id, const CommandArgs& args, CommandReply& reply) {
  return RunBuiltinCommand(*FindCommand(id, CommandGroup::Database), args, reply);
}

}  // namespace

void InstallCaptureAndOutputCommands() {
  SetOperation(24, [](const CommandArgs& args, CommandReply& reply) {
    const std::int16_t mode = args.Num16(0);
    if (mode == 1) return AnswerTrueOnSuccess(PrintDocuments({0, args.Num32(1)}), reply);
    if (mode == 2) return AnswerTrueOnSuccess(PrintDocuments(g_alEcfPrintList), reply);
    return builtin(24, args, reply);
  });
  SetOperation(65, [](const CommandArgs& args, CommandReply& reply) {
    const std::int32_t id = args.Num32(0);
    QString file = args.Text(1);
    return AnswerTrueOnSuccess(ExportDocument(id, file), reply);
  });
  // The reader creates no database and has no scanning, import or
  // recognition: their handlers stay out of its program with the commands.
  if constexpr (!ReaderEdition) {
    InstallNewDatabaseCommand();
    InstallCaptureCommands();
  }
}

}  // namespace ECF
