#pragma once
// Bytes of small text files written by hand or by older programs: UTF-8
// where they decode as UTF-8, Latin-1 where they do not, and lines read with
// a cap so that a file without line ends cannot fill the memory.

#include <QByteArray>
#include <QString>

class QIODevice;

namespace TextBytes {

// The bytes as UTF-8 when they are valid UTF-8, else as Latin-1.
QString DecodeUtf8OrLatin1(const QByteArray& bytes);

// Reads the next line (ended by LF, CR LF or the end) without its line end.
// At most `cap` bytes are kept; the rest of a longer line is skipped. False
// at the end of the device or on a read error (`failed` then set).
bool ReadLine(QIODevice& device, QByteArray& line, bool& failed, qsizetype cap = 64 * 1024);

}  // namespace TextBytes
