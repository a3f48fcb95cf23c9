#pragma once
// The one log writer of the programs. A line carries no time stamp and no
// level; its colour is the only mark of its kind. Without debug mode finished
// lines are appended to g_sLogFile (LogLevel above 0); in debug mode they go
// to the debug window, which writes finished lines to the file itself.

#include <QString>
#include <cstdint>

// Colours as RGB values in the form 0x00BBGGRR.
inline constexpr std::uint32_t LOG_INFO = 0x800000;     // information
inline constexpr std::uint32_t LOG_ERROR = 0x0000FF;    // errors and warnings
inline constexpr std::uint32_t LOG_NOTICE = 0xFF0000;   // external-command traffic, notices
inline constexpr std::uint32_t LOG_TIMING = 0xFF00FF;   // timings

// The unfinished line of the file mode: fragments written without a line end.
extern QString g_sPendingLogText;

namespace User {

// Adds `text` to the current line; with `newLine` the line ends. The colour of
// a line is that of its first fragment. Never fails towards the caller: a log
// file that cannot be written loses the line silently.
void WriteLog(const QString& text, bool newLine = true, std::uint32_t colour = LOG_INFO);

// Appends one finished line (text and CR LF) to g_sLogFile; false when the
// file cannot be opened or written. Shared by the file mode and the debug
// window.
bool AppendLogLine(const QString& line);

// Creates the log file empty, or empties it.
void EmptyLogFile();

}  // namespace User

// The debug window as the log writer sees it. The debug window registers
// itself while it exists; without one, debug-mode lines are dropped (the
// window was closed or never shown).
class DebugLogSink {
 public:
  virtual ~DebugLogSink() = default;
  virtual bool IsLogVisible() const = 0;
  virtual void AddToList(const QString& text, std::uint32_t colour, bool newLine) = 0;
};

namespace User {
// Registers the debug window (nullptr when it goes away). Not owned.
void SetDebugLogSink(DebugLogSink* sink);
}  // namespace User
