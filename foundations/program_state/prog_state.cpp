#include "foundations/program_state/prog_state.h"

#include "foundations/log_writer.h"
#include "foundations/registry.h"

namespace User {

void SetProgState(std::int32_t n) {
  Registry::SetDWORD(HKEY_CURRENT_USER, Registry::kSettingsKey, "ProgState", n);
  // The marker must be on disk before the step it guards: a crash there
  // would lose a gathered write.
  Registry::Flush();
}

ProgStateOutcome EvaluateProgState(std::int64_t progState, std::int32_t twainFlags) {
  switch (progState) {
    case 0:
      return {twainFlags, ""};
    case 1:
      // A second crash in a scan escalates from the standard driver to safe mode.
      return {twainFlags | ((twainFlags & kTwainStandardDriver) ? kTwainSafeMode
                                                                  : kTwainStandardDriver),
              "Sortavo did not finish the last scan session: switching to safe mode"};
    case 2:
      return {twainFlags | kTwainNoInit,
              "Sortavo was unable to initialize TWAIN: TWAIN_FLAG_NOINIT has been set!"};
    case 3:
      return {twainFlags | kTwainStandardDriver,
              "Sortavo did not end correctly: switching to safe mode"};
    default:
      return {twainFlags, "Unknown ProgState value!"};
  }
}

void CheckProgState() {
  const std::int32_t progState =
      Registry::GetDWORDDefault(HKEY_CURRENT_USER, Registry::kSettingsKey, "ProgState", 0);
  const std::int32_t twainFlags =
      Registry::GetDWORDDefault(HKEY_CURRENT_USER, Registry::kSettingsKey, "TwainFlags", 16);
  const ProgStateOutcome outcome = EvaluateProgState(progState, twainFlags);
  if (*outcome.logLine) WriteLog(outcome.logLine, true, LOG_ERROR);
  Registry::SetDWORD(HKEY_CURRENT_USER, Registry::kSettingsKey, "TwainFlags", outcome.twainFlags);
  SetProgState(0);
}

}  // namespace User
