/*
 * Writes a one-frame GIF into a byte array: screen header, optional tables and extensions, then
 * the pixels as LZW codes. gifOf asks the index function for each pixel and passes the entry to
 * CodeWriter as a code of fixed width, with clear codes between so that the width holds.
 */
#include "platform/imaging/test_gif_files.h"

#include <algorithm>

namespace testgif {

namespace {

void le16(QByteArray& b, int v) { b.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); }

// The size field of a colour table: 2 << field entries.
int sizeField(size_t entries) {
  int field = 0;
  while ((size_t(2) << field) < entries) ++field;
  return field;
}

void appendTable(QByteArray& b, const std::vector<QRgb>& table) {
  const size_t entries = size_t(2) << sizeField(table.size());
  for (size_t i = 0; i < entries; ++i) {
    const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
    b.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
  }
}

// Codes packed from the lowest bit up, in sub-blocks of at most 255 bytes.
class CodeWriter {
 public:
  void put(int code, int bits) {
    word_ |= unsigned(code) << fill_;
    fill_ += bits;
    while (fill_ >= 8) {
      bytes_.append(char(word_ & 0xff));
      word_ >>= 8;
      fill_ -= 8;
    }
  }
  // Call once, after the last put: the bits left over are appended but not cleared. The final zero
  // is the empty block that ends the data.
  QByteArray blocks() {
    if (fill_ > 0) bytes_.append(char(word_ & 0xff));
    QByteArray out;
    for (qsizetype at = 0; at < bytes_.size(); at += 255) {
      const QByteArray part = bytes_.mid(at, 255);
      out.append(char(part.size())).append(part);
    }
    return out.append('\0');
  }

 private:
  QByteArray bytes_;
  unsigned word_ = 0;
  int fill_ = 0;
};

}  // namespace

QByteArray gifOf(const Gif& gif) {
  QByteArray b("GIF89a");
  le16(b, gif.width);
  le16(b, gif.height);
  b.append(char(gif.screenTable.empty() ? 0 : 0xF0 | sizeField(gif.screenTable.size())));
  b.append('\0').append('\0');
  if (!gif.screenTable.empty()) appendTable(b, gif.screenTable);
  b.append(gif.extensions);
  if (gif.transparent >= 0) {
    b.append("\x21\xF9\x04\x01\x00\x00", 6).append(char(gif.transparent)).append('\0');
  }
  b.append(',');
  le16(b, 0);
  le16(b, 0);
  le16(b, gif.width);
  le16(b, gif.height);
  b.append(char(gif.frameTable.empty() ? 0 : 0x80 | sizeField(gif.frameTable.size())));
  if (!gif.frameTable.empty()) appendTable(b, gif.frameTable);
  const std::vector<QRgb>& table = gif.frameTable.empty() ? gif.screenTable : gif.frameTable;
  // GIF allows no code size below 2, even for two colours.
  const int minimum = std::max(2, sizeField(table.size()) + 1);
  b.append(char(minimum));
  // With minimum 2, clear is 4, the end code is 5 and codes have 3 bits; a clear code then follows
  // every 2 pixels. With 256 entries that is 9 bits and 254 pixels.
  const int clear = 1 << minimum, bits = minimum + 1;
  // Past this many codes after a clear code the decoder widens its codes.
  const int perClear = clear - 2;
  CodeWriter codes;
  codes.put(clear, bits);
  int sinceClear = 0;
  for (int y = 0; y < gif.height; ++y) {
    for (int x = 0; x < gif.width; ++x) {
      if (sinceClear == perClear) {
        codes.put(clear, bits);
        sinceClear = 0;
      }
      codes.put(gif.index(x, y), bits);
      ++sinceClear;
    }
  }
  codes.put(clear + 1, bits);
  b.append(codes.blocks());
  return b.append(';');
}

QByteArray commentOfBlocks(int blocks) {
  return QByteArray("\x21\xFE", 2) + QByteArray("\x01x", 2).repeated(blocks) + QByteArray(1, '\0');
}

}  // namespace testgif
