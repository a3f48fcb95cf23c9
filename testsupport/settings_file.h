#pragma once
// Writes the programs' settings file from a test as their own settings
// writer (Qt's) does: under the settings lock beside it ("<file>.lock",
// Qt's lock file protocol, which the programs' writes wait for) and by
// renaming a complete new file into its place. A program storing its
// settings meanwhile then neither reads a half-written file nor replaces
// the test's lines with its own; written in place (open, truncate, write),
// a program could read it empty between the two and store its own values
// without the test's.

#include <QByteArray>
#include <QString>

namespace testsupport {

// Replaces `file` by `contents`, its folder made first. Empty when done;
// otherwise why not.
QString replaceSettingsFile(const QString& file, const QByteArray& contents);

}  // namespace testsupport
