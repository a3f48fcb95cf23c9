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
// a file of another user or one with a second name; made with mode 0600.
// False when nothing was written.
bool AppendTraceLine(const QString& path, const QString& text);

// Begins the trace file afresh at `path`, as private temporary files are
// made: what this user left under the name goes (a link is removed, never
// followed), then the file is created new (O_EXCL, O_NOFOLLOW, mode 0600).
// When the name is held by another user's file, or the file cannot be
// made, a red line says the trace is off and False is returned; the trace
// then stays off for the run (User::EcfTrace writes nothing).
bool StartTraceFile(const QString& path);

// Whether StartTraceFile switched the trace off.
bool TraceOff();

}  // namespace ECF

namespace User {
// Formats and appends one trace line; silent while the program's log file
// path is empty. File errors are passed over.
void EcfTrace(const QString& format, const QStringList& arguments = {});
}  // namespace User
