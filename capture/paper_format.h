#pragma once
// The paper formats of the scan dialog: A4 and A5, then the entries of the
// text file "PaperFormat" in the program folder, one a line:
// "name, width, height" in tenths of a millimetre. Lines of five characters
// or fewer and lines starting with "#" are comments.

#include <QByteArray>
#include <QString>
#include <vector>

namespace capture {

struct PaperFormatEntry {
  QString Name;
  int Width = 0;  // tenths of a millimetre
  int Height = 0;
};

// A4 (2080 x 2965) and A5 (2080 x 1480) under the names given.
std::vector<PaperFormatEntry> builtInPaperFormats(const QString& a4Name = QStringLiteral("A4"),
                                                  const QString& a5Name = QStringLiteral("A5"));

// Appends the valid lines of the file's text to `formats`. A line with a
// width or height outside 1 .. 32767 is dropped with a red log line
// "Custom paper format '<name>': invalid width specified" (or height).
void parsePaperFormats(const QByteArray& text, std::vector<PaperFormatEntry>& formats);

// Reads the file (its first megabyte; a longer file is cut, with a red log
// line) and appends its entries. Nothing happens when it does not exist.
void loadPaperFormatFile(const QString& path, std::vector<PaperFormatEntry>& formats);

}  // namespace capture
