#pragma once
// BMP files for the tests, laid out as image tools write each kind: four
// coloured quadrants (red, blue above; green, white below), at 150 dpi
// where the header can say so.

#include <QByteArray>
#include <QRgb>

namespace testbmp {

enum class Kind {
  Rgb565V5,        // 16 bits, bit fields 5-6-5, a Windows 5 header
  Argb32V5,        // 32 bits, bit fields with alpha, a Windows 5 header
  Os2Colour24,     // OS/2 1.x: a 12-byte header, 24 bits
  Os2Palette8,     // OS/2 1.x, 8 bits with a palette of 3-byte entries
  Os2Mono,         // OS/2 1.x, 1 bit
  Rle8,            // run-length, 8 bits, a Windows 3 header
  Rle4,            // run-length, 4 bits, a Windows 3 header
  Rgb555,          // 16 bits without bit fields (5-5-5), a Windows 3 header
  BitFields565V3,  // 16 bits, the bit fields after a Windows 3 header
  Argb32Adobe56,   // 32 bits, bit fields with alpha inside a 56-byte header
  Rgb565Adobe52,   // 16 bits, bit fields inside a 52-byte header
  Os2v2Colour24,   // OS/2 2.x: a 64-byte header, 24 bits
  Rgb24V3,         // 24 bits, a Windows 3 header: the kind Leptonica reads
};

inline constexpr Kind kAllKinds[] = {
    Kind::Rgb565V5,       Kind::Argb32V5,      Kind::Os2Colour24,   Kind::Os2Palette8,
    Kind::Os2Mono,        Kind::Rle8,          Kind::Rle4,          Kind::Rgb555,
    Kind::BitFields565V3, Kind::Argb32Adobe56, Kind::Rgb565Adobe52, Kind::Os2v2Colour24,
    Kind::Rgb24V3};

const char* name(Kind kind);

// The file. With alpha, the top left quadrant is transparent and the top
// right one half so.
QByteArray file(Kind kind, int width = 24, int height = 16);

// The colour the picture shows at (x, y): alpha laid on white, 1 bit in
// black (top left, bottom right) and white.
QRgb shownColour(Kind kind, int x, int y, int width = 24, int height = 16);

// The depth the picture is held at (1, 4, 8 or 24) and its dots per inch
// (0 where the header cannot say).
int heldBits(Kind kind);
int dotsPerInch(Kind kind);

// An RLE8 file of 64 bytes claiming width x height: a palette of two
// entries (black, white) and data that ends the bitmap at once, so every
// pixel is entry 0.
QByteArray runLengthClaim(quint32 width, quint32 height);

}  // namespace testbmp
