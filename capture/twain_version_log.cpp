/*
 * Writes one log line about the scanner library: its version text, or an error line when that text
 * is empty.
 */
#include "capture/twain_version_log.h"

#include "foundations/log_writer.h"
#include "platform/scanner/sane_session.h"

namespace capture {

void LogTwainVersion() {
  const QString version = scanner::Session::versionText();
  if (version.isEmpty()) {
    User::WriteLog(QStringLiteral("Twain dll's were not found!"), true, LOG_ERROR);
  } else {
    User::WriteLog(QStringLiteral("Twain file version = ") + version);
  }
}

}  // namespace capture
