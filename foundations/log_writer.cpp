#include "foundations/log_writer.h"

#include <QFile>

#include "foundations/program_state/program_globals.h"
#include "platform/ui/error_log.h"

QString g_sPendingLogText;

namespace User {
namespace {
DebugLogSink* g_debugSink = nullptr;

// The platform layers cannot include this writer: wherever it is linked it
// takes their error lines.
[[maybe_unused]] const bool g_platformErrorsLogged = [] {
  ui::SetErrorLogWriter([](const QString& line) { WriteLog(line, true, LOG_ERROR); });
  return true;
}();
}  // namespace

void SetDebugLogSink(DebugLogSink* sink) { g_debugSink = sink; }

bool AppendLogLine(const QString& line) {
  if (g_sLogFile.isEmpty()) return false;
  QFile file(g_sLogFile);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  const QByteArray bytes = line.toUtf8() + "\r\n";
  return file.write(bytes) == bytes.size();
}

void EmptyLogFile() {
  if (g_sLogFile.isEmpty()) return;
  QFile file(g_sLogFile);
  file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void WriteLog(const QString& text, bool newLine, std::uint32_t colour) {
  if (g_bDebugWindow) {
    if (g_debugSink && g_debugSink->IsLogVisible()) g_debugSink->AddToList(text, colour, newLine);
    return;
  }
  if (g_nLogLevel == 0) return;
  g_sPendingLogText += text;
  if (!newLine) return;
  AppendLogLine(g_sPendingLogText);  // a failed write loses the line all the same
  g_sPendingLogText.clear();
}

}  // namespace User
