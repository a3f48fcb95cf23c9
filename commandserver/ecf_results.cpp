/*
 * Turns a command's result code into the wording and colour of its report through one stateless
 * switch, so a new code needs its own case here or it is reported as unknown.
 */
#include "commandserver/ecf_results.h"

#include "foundations/log_writer.h"

namespace ECF {

ResultReport ReportFor(EcfResult result, std::int16_t commandId) {
  // For codes whose log line and box read the same. The other cases fill the struct by position,
  // log text first, and swapping the two strings would still compile.
  auto both = [](const QString& text, std::uint32_t colour) {
    return ResultReport{text, text, colour};
  };
  switch (result) {
    case ECF_ERR_BUSY:
      return both(QStringLiteral("ECF: Unable to execute command. The program might be busy."),
                  LOG_NOTICE);
    case ECF_ERR_INVALIDARG:
      return both(QStringLiteral("ECF: Invalid argument."), LOG_NOTICE);
    case ECF_ERR_MISSINGARG:
      return both(QStringLiteral("ECF: Missing argument."), LOG_NOTICE);
    case ECF_ERR_UNKNOWNCMD:
      // Only the log names the id: command 42 logs "Unknown command [42]!", while the box leaves
      // the number out.
      return {QStringLiteral("ECF: Unknown command [%1]!").arg(commandId),
              QStringLiteral("ECF: Unknown command!"), LOG_NOTICE};
    case ECF_ERR_INVALIDFILE:
      return {QStringLiteral("ECF: Unable to execute command. Invalid file."),
              QStringLiteral("ECF: Unable to execute command. The given file is invalid."),
              LOG_NOTICE};
    case ECF_ERR_SCANNER:
      return {QStringLiteral("ECF: There was an error selecting this scanner."),
              QStringLiteral("ECF: Scanner could not be selected!"), LOG_NOTICE};
    case ECF_ERR_NODATABASE:
      return {QStringLiteral("ECF: No datbase is loaded."),
              QStringLiteral("ECF: No database is loaded!"), LOG_NOTICE};
    case ECF_ERR_DOCUMENT:
      return both(QStringLiteral("ECF: Document could not be loaded."), LOG_NOTICE);
    case ECF_ERR_FOLDER:
      return {QStringLiteral("ECF: Invalid folder referenced."),
              QStringLiteral("ECF: Folder does not exist!"), LOG_NOTICE};
    case ECF_ERR_CANCELLED:
      // Empty optionals, not empty strings, mark that there is nothing to report; the 0 only fills
      // the colour field.
      return {std::nullopt, std::nullopt, 0};
    case ECF_ERR_UNDEFINED:
      return both(QStringLiteral("ECF: Undefined error."), LOG_INFO);
    // Also catches ECF_OK, which has no case, so call this for failures only.
    default:
      return both(QStringLiteral("ECF: Unknown return value."), LOG_INFO);
  }
}

}  // namespace ECF
