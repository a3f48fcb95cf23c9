/*
 * Builds small BMP files in memory and tells what a reader should make of them. layoutOf turns a
 * Kind into a Layout, and file, shownColour, heldBits and dotsPerInch all work from it, so the
 * bytes and the expected results share one description. file collects the info header, then masks
 * or palette, then pixels, and puts the 14-byte file header in front last, when the sizes are
 * known. runLengthClaim is separate and writes its few bytes directly.
 */
#include "platform/imaging/test_bmp_files.h"

#include <QtEndian>
#include <vector>

namespace testbmp {

namespace {

constexpr int kPixelsPerMetre = 5906;  // 150 dpi
const QRgb kQuadrants[4] = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 255, 0),
                            qRgb(255, 255, 255)};

// Numbers the quadrants 0 and 1 above, 2 and 3 below, left before right. In 24 x 16 the point (12,
// 7) is in 1; with an odd size the extra column or row goes right or down.
int quadrant(int x, int y, int w, int h) { return (y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1); }

void u16(QByteArray& b, unsigned v) { b.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); }
void u32(QByteArray& b, quint32 v) {
  u16(b, v & 0xffff);
  u16(b, v >> 16);
}

// The defaults describe a plain 24-bit file with a 40-byte header, so layoutOf names just what
// differs. Its designated initializers must follow the order of these fields.
struct Layout {
  int headerSize = 40;
  int bits = 24;
  quint32 compression = 0;
  std::vector<quint32> masks = {};  // R, G, B (, A)
  bool alpha = false;
  bool mono = false;
  int paletteEntries = 0;  // 0: none
};

Layout layoutOf(Kind kind) {
  const std::vector<quint32> m565{0xF800, 0x07E0, 0x001F};
  const std::vector<quint32> argb{0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  switch (kind) {
    case Kind::Rgb565V5: return {.headerSize = 124, .bits = 16, .compression = 3, .masks = m565};
    case Kind::Argb32V5:
      return {.headerSize = 124, .bits = 32, .compression = 3, .masks = argb, .alpha = true};
    case Kind::Os2Colour24: return {.headerSize = 12, .bits = 24};
    case Kind::Os2Palette8: return {.headerSize = 12, .bits = 8, .paletteEntries = 256};
    case Kind::Os2Mono: return {.headerSize = 12, .bits = 1, .mono = true, .paletteEntries = 2};
    case Kind::Rle8: return {.bits = 8, .compression = 1, .paletteEntries = 4};
    case Kind::Rle4: return {.bits = 4, .compression = 2, .paletteEntries = 16};
    case Kind::Rgb555: return {.bits = 16};
    case Kind::BitFields565V3: return {.bits = 16, .compression = 3, .masks = m565};
    case Kind::Argb32Adobe56:
      return {.headerSize = 56, .bits = 32, .compression = 3, .masks = argb, .alpha = true};
    case Kind::Rgb565Adobe52: return {.headerSize = 52, .bits = 16, .compression = 3, .masks = m565};
    case Kind::Os2v2Colour24: return {.headerSize = 64, .bits = 24};
    case Kind::Rgb24V3: return {.bits = 24};
  }
  return {};
}

unsigned alphaAt(int q) { return q == 0 ? 0 : q == 1 ? 0x80 : 0xff; }

// One row's pixel bytes, padded to four bytes.
QByteArray row(const Layout& l, int y, int w, int h) {
  QByteArray b;
  unsigned bitsHeld = 0;
  int bitCount = 0;
  for (int x = 0; x < w; ++x) {
    const int q = quadrant(x, y, w, h);
    const QRgb c = kQuadrants[q];
    if (l.mono || l.bits <= 8) {
      // In the 1-bit picture the top left and bottom right share entry 0, which the palette in
      // file makes black; shownColour repeats this rule and must change with it.
      const unsigned index = l.mono ? (q == 0 || q == 3 ? 0 : 1) : unsigned(q);
      bitsHeld = (bitsHeld << l.bits) | index;
      bitCount += l.bits;
      if (bitCount == 8) {
        b.append(char(bitsHeld));
        bitsHeld = 0;
        bitCount = 0;
      }
    } else if (l.bits == 16) {
      // Masks mean 5-6-5, where green keeps six bits: white becomes 0xFFFF, against 0x7FFF in
      // 5-5-5.
      const bool six = !l.masks.empty();
      u16(b, six ? (qRed(c) >> 3) << 11 | (qGreen(c) >> 2) << 5 | qBlue(c) >> 3
                 : (qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | qBlue(c) >> 3);
    } else {
      b.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
      if (l.bits == 32) b.append(char(l.alpha ? alphaAt(q) : 0));
    }
  }
  // The leftmost pixel belongs in the highest bit, so a last byte with 4 pixels of 1 bit moves up
  // by 4.
  if (bitCount > 0) b.append(char(bitsHeld << (8 - bitCount)));
  while (b.size() % 4) b.append('\0');
  return b;
}

// Runs of one index as long as the quadrant, an end of line after each row
// and an end of bitmap: as ImageMagick writes RLE8.
QByteArray runLengthRows(const Layout& l, int w, int h) {
  QByteArray b;
  // BMP rows with a positive height are stored from the bottom up, here as in the uncompressed
  // loop of file.
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w;) {
      const int q = quadrant(x, y, w, h);
      int n = 0;
      while (x + n < w && n < 255 && quadrant(x + n, y, w, h) == q) ++n;
      // A pair of count and value. In RLE4 the value holds two alternating pixels, so the index
      // fills both halves: 2 gives 0x22. The count is at least 1, as the pixel at x matches
      // itself, so x moves on.
      b.append(char(n)).append(char(l.bits == 4 ? q << 4 | q : q));
      x += n;
    }
    b.append('\0').append('\0');
  }
  return b.append('\0').append('\1');
}

}  // namespace

const char* name(Kind kind) {
  switch (kind) {
    case Kind::Rgb565V5: return "16 bits 5-6-5, Windows 5 header";
    case Kind::Argb32V5: return "32 bits with alpha, Windows 5 header";
    case Kind::Os2Colour24: return "OS/2 1.x, 24 bits";
    case Kind::Os2Palette8: return "OS/2 1.x, 8-bit palette";
    case Kind::Os2Mono: return "OS/2 1.x, 1 bit";
    case Kind::Rle8: return "RLE8";
    case Kind::Rle4: return "RLE4";
    case Kind::Rgb555: return "16 bits 5-5-5 without bit fields";
    case Kind::BitFields565V3: return "16 bits 5-6-5, masks after a Windows 3 header";
    case Kind::Argb32Adobe56: return "32 bits with alpha, 56-byte header";
    case Kind::Rgb565Adobe52: return "16 bits 5-6-5, 52-byte header";
    case Kind::Os2v2Colour24: return "OS/2 2.x, 24 bits";
    case Kind::Rgb24V3: return "24 bits, Windows 3 header";
  }
  return "";
}

QByteArray file(Kind kind, int w, int h) {
  const Layout l = layoutOf(kind);
  QByteArray header;
  u32(header, quint32(l.headerSize));
  // The 12-byte header has 16-bit sizes and no fields for compression or resolution.
  if (l.headerSize == 12) {
    u16(header, unsigned(w));
    u16(header, unsigned(h));
    u16(header, 1);
    u16(header, unsigned(l.bits));
  } else {
    u32(header, quint32(w));
    u32(header, quint32(h));
    u16(header, 1);
    u16(header, unsigned(l.bits));
    u32(header, l.compression);
    u32(header, 0);  // image size: may be 0 when uncompressed
    u32(header, kPixelsPerMetre);
    u32(header, kPixelsPerMetre);
    u32(header, quint32(l.paletteEntries));
    u32(header, 0);
    if (l.headerSize > 40) {
      // The loop stops at the header's size: 52 bytes take three masks, 56 and more take four. A
      // 64-byte header has no masks, so it gets zeros.
      for (size_t i = 0; i < 4 && header.size() < l.headerSize; ++i)
        u32(header, i < l.masks.size() ? l.masks[i] : 0);
      if (l.headerSize >= 108) {
        u32(header, 0x73524742);  // 'sRGB'
        header += QByteArray(l.headerSize - header.size(), '\0');
      } else {
        header += QByteArray(l.headerSize - header.size(), '\0');
      }
    }
  }
  QByteArray afterHeader;
  // After a 40-byte header the masks are not part of it but still move the pixels: 14 + 40 + 12
  // puts them at 66.
  if (l.headerSize == 40 && l.compression == 3)
    for (quint32 m : l.masks) u32(afterHeader, m);
  for (int i = 0; i < l.paletteEntries; ++i) {
    const QRgb c = l.mono ? (i == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
                          : i < 4 ? kQuadrants[i] : qRgb(0, 0, 0);
    afterHeader.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
    // Palette entries have three bytes after a 12-byte header, otherwise four.
    if (l.headerSize != 12) afterHeader.append('\0');
  }
  QByteArray pixels;
  if (l.compression == 1 || l.compression == 2) {
    pixels = runLengthRows(l, w, h);
  } else {
    for (int y = h - 1; y >= 0; --y) pixels += row(l, y, w, h);
  }
  const quint32 dataAt = quint32(14 + header.size() + afterHeader.size());
  // Run-length data must state its size. The field was written as 0 above, at offset 20 of the
  // header, because the data's length was not known yet.
  if (l.compression == 1 || l.compression == 2) qToLittleEndian<quint32>(quint32(pixels.size()), header.data() + 20);
  QByteArray b("BM");
  u32(b, dataAt + quint32(pixels.size()));
  u32(b, 0);
  u32(b, dataAt);
  return b + header + afterHeader + pixels;
}

QRgb shownColour(Kind kind, int x, int y, int w, int h) {
  const Layout l = layoutOf(kind);
  const int q = quadrant(x, y, w, h);
  if (l.mono) return q == 0 || q == 3 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
  const QRgb c = kQuadrants[q];
  if (!l.alpha) return c;
  const unsigned a = alphaAt(q);
  // Lays the colour on white, rounded to nearest. The half-transparent blue has a = 128, so its
  // red is (0 + 255 * 127 + 127) / 255 = 127 and its blue stays 255.
  const auto on = [a](int v) { return int((v * a + 255 * (255 - a) + 127) / 255); };
  return qRgb(on(qRed(c)), on(qGreen(c)), on(qBlue(c)));
}

int heldBits(Kind kind) {
  const Layout l = layoutOf(kind);
  return l.bits >= 16 ? 24 : l.bits;
}

int dotsPerInch(Kind kind) { return layoutOf(kind).headerSize == 12 ? 0 : 150; }

QByteArray runLengthClaim(quint32 width, quint32 height) {
  QByteArray b("BM");
  // 14 + 40 + 8 bytes of headers and palette and 2 of data, whatever size is claimed.
  u32(b, 64);
  u32(b, 0);
  u32(b, 14 + 40 + 8);
  u32(b, 40);
  u32(b, width);
  u32(b, height);
  u16(b, 1);
  u16(b, 8);
  u32(b, 1);  // RLE8
  u32(b, 2);  // its data's bytes
  u32(b, kPixelsPerMetre);
  u32(b, kPixelsPerMetre);
  u32(b, 2);
  u32(b, 0);
  u32(b, 0x000000);
  u32(b, 0xffffff);
  return b.append('\0').append('\1');  // the end of the bitmap
}

}  // namespace testbmp
