/*
 * Decodes small text files and splits them into lines, one byte per read, keeping no state between
 * calls.
 */
#include "foundations/text_bytes.h"

#include <QIODevice>
#include <QStringDecoder>

namespace TextBytes {

QString DecodeUtf8OrLatin1(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return QString::fromLatin1(bytes);
  return text;
}

bool ReadLine(QIODevice& device, QByteArray& line, bool& failed, qsizetype cap) {
  line.clear();
  failed = false;
  bool any = false;
  char c = 0;
  while (true) {
    const qint64 got = device.read(&c, 1);
    if (got < 0) {
      failed = true;
      return false;
    }
    if (got == 0) break;
    // Set before the line-end test, so a blank line returns true with an empty `line`, unlike the
    // end of the device.
    any = true;
    if (c == '\n') break;
    if (line.size() < cap) line.append(c);
  }
  if (line.endsWith('\r')) line.chop(1);
  return any;
}

}  // namespace TextBytes
