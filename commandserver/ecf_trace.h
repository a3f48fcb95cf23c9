#pragma once
// The command server's trace: one line per event appended to the trace file
// (ECF::LogFilePath), "ECF App    [yyyy-mm-dd] [hh:nn:ss]: " + text + CR LF.

#include <QString>
#include <QStringList>

namespace ECF {

// The trace text: "%i" and "%d" act as "%s"; each argument in order fills
// the next "%s" (any case) after the last one filled, so an argument's own
// text is never taken for a placeholder; arguments beyond the placeholders
// are dropped; "%n" of the format becomes CR LF.
QString FormatEcfTrace(const QString& format, const QStringList& arguments);

// Appends one line to `path`: never through a symbolic link and never into
// a file of another user; made with mode 0600. False when nothing was
// written.
bool AppendTraceLine(const QString& path, const QString& text);

}  // namespace ECF

namespace User {
// Formats and appends one trace line; silent while the program's log file
// path is empty. File errors are passed over.
void EcfTrace(const QString& format, const QStringList& arguments = {});
}  // namespace User
