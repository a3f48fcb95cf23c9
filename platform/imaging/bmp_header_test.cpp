// BMP files of every kind image tools write load with their pixels, depth
// and resolution, whichever decoder reads them; damaged and hostile ones
// are answered with the reason, never as a lack of memory they do not cause.

#include <gtest/gtest.h>

#include <QtEndian>
#include <cstdlib>
#include <functional>

#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/test_bmp_files.h"
#include "platform/imaging/test_pages.h"
#include "testsupport/test_environment.h"

using namespace imaging;
using testbmp::Kind;

namespace {

// Pixels whose colour is further than `tolerance` in a channel from the one
// shown (16 bits keep 5 or 6 bits of a channel).
int wrongPixels(const ImageBuffer& image, Kind kind, int tolerance = 8) {
  const QImage picture = image.toQImage().convertToFormat(QImage::Format_RGB32);
  int wrong = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb got = picture.pixel(x, y);
      const QRgb want = testbmp::shownColour(kind, x, y, picture.width(), picture.height());
      wrong += std::abs(qRed(got) - qRed(want)) > tolerance ||
               std::abs(qGreen(got) - qGreen(want)) > tolerance ||
               std::abs(qBlue(got) - qBlue(want)) > tolerance;
    }
  }
  return wrong;
}

TEST(BmpKinds, EveryKindImageToolsWriteLoadsWithItsPixelsDepthAndResolution) {
  const QString dir = testsupport::makeScratchDir("bmp");
  constexpr int W = 24, H = 16;
  for (const Kind kind : testbmp::kAllKinds) {
    SCOPED_TRACE(testbmp::name(kind));
    const QByteArray bytes = testbmp::file(kind, W, H);
    const QString path = testpages::writeFile(dir + "/kind.bmp", bytes);
    FileInfo info;
    ASSERT_EQ(readFileInfo(path, 0, info), kImgOk);
    EXPECT_EQ(info.pageCount, 1);
    EXPECT_EQ(info.width, W);
    EXPECT_EQ(info.height, H);
    EXPECT_EQ(info.bitsPerPixel, testbmp::heldBits(kind));
    ImageBuffer fromFile, fromMemory;
    ASSERT_EQ(loadFile(path, 0, fromFile), kImgOk);
    ASSERT_EQ(loadMemory(bytes, 0, fromMemory), kImgOk);
    EXPECT_EQ(fromFile.size(), QSize(W, H));
    EXPECT_EQ(fromFile.bitsPerPixel(), testbmp::heldBits(kind));
    EXPECT_EQ(fromFile.xResolution(), testbmp::dotsPerInch(kind));
    EXPECT_EQ(fromFile.yResolution(), testbmp::dotsPerInch(kind));
    EXPECT_EQ(wrongPixels(fromFile, kind), 0);
    EXPECT_TRUE(fromMemory.samePixels(fromFile));
    EXPECT_EQ(fromMemory.xResolution(), fromFile.xResolution());
  }
}

// Run-length data may jump, end a line early or end the bitmap before its
// last row: what it passes over is palette entry 0, whatever memory held.
TEST(BmpKinds, RunLengthPassesOverPixelsAsItsFirstColour) {
  QByteArray bytes = testbmp::file(Kind::Rle8, 24, 16);
  const std::uint32_t dataAt = qFromLittleEndian<quint32>(bytes.constData() + 10);
  // Bottom row: 4 pixels of index 1 (blue), a jump 2 right and 1 up, 3 of
  // index 2 (green), the end of the line, then the end of the bitmap.
  const QByteArray data("\x04\x01\x00\x02\x02\x01\x03\x02\x00\x00\x00\x01", 12);
  bytes = bytes.left(dataAt) + data;
  qToLittleEndian<quint32>(quint32(data.size()), bytes.data() + 14 + 20);
  ImageBuffer image;
  ASSERT_EQ(loadMemory(bytes, 0, image), kImgOk);
  const QImage picture = image.toQImage().convertToFormat(QImage::Format_RGB32);
  const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), green = qRgb(0, 255, 0);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 24; ++x) {
      QRgb want = red;
      if (y == 15 && x < 4) want = blue;
      if (y == 14 && x >= 6 && x < 9) want = green;
      ASSERT_EQ(picture.pixel(x, y), want) << x << "," << y;
    }
  }
}

QByteArray withU32(QByteArray bytes, int at, quint32 value) {
  qToLittleEndian<quint32>(value, bytes.data() + at);
  return bytes;
}
QByteArray withU16(QByteArray bytes, int at, quint16 value) {
  qToLittleEndian<quint16>(value, bytes.data() + at);
  return bytes;
}
QByteArray cut(const QByteArray& bytes, qsizetype keep) { return bytes.left(keep); }
qsizetype dataAt(const QByteArray& bytes) { return qFromLittleEndian<quint32>(bytes.constData() + 10); }

TEST(BmpKinds, DamagedAndHostileFilesAnswerTheirReason) {
  const QByteArray rgb565 = testbmp::file(Kind::Rgb565V5, 24, 16);
  const QByteArray argb = testbmp::file(Kind::Argb32V5, 24, 16);
  const QByteArray os2 = testbmp::file(Kind::Os2Colour24, 24, 16);
  const QByteArray os2Palette = testbmp::file(Kind::Os2Palette8, 24, 16);
  const QByteArray rle8 = testbmp::file(Kind::Rle8, 24, 16);
  const QByteArray rle4 = testbmp::file(Kind::Rle4, 24, 16);
  const QByteArray adobe = testbmp::file(Kind::Argb32Adobe56, 24, 16);
  struct Case {
    const char* what;
    QByteArray bytes;
    int answer;
  };
  const Case cases[] = {
      {"5-6-5 cut in its rows", cut(rgb565, rgb565.size() - 100), kImgErrPrematureEof},
      {"alpha cut in its rows", cut(argb, dataAt(argb) + 10), kImgErrPrematureEof},
      {"alpha cut in its header", cut(argb, 40), kImgErrPrematureEof},
      {"OS/2 cut in its rows", cut(os2, os2.size() / 2), kImgErrPrematureEof},
      {"OS/2 cut in its header", cut(os2, 22), kImgErrPrematureEof},
      {"OS/2 cut in its palette", cut(os2Palette, 26 + 300), kImgErrPrematureEof},
      {"RLE8 cut in its runs", cut(rle8, rle8.size() - 20), kImgErrPrematureEof},
      {"RLE4 cut in a run", cut(rle4, rle4.size() - 5), kImgErrPrematureEof},
      {"RLE8 with only its runs' first byte", cut(rle8, dataAt(rle8) + 1), kImgErrPrematureEof},
      {"56-byte header cut in its rows", cut(adobe, adobe.size() - 1), kImgErrPrematureEof},
      {"5-6-5 claiming 90000 x 90000",
       withU32(withU32(rgb565, 18, 90000), 22, 90000), kImgErrNoMemory},
      {"RLE8 claiming 60000 x 60000", withU32(withU32(rle8, 18, 60000), 22, 60000),
       kImgErrNoMemory},
      {"OS/2 claiming 65535 x 65535", withU16(withU16(os2, 18, 65535), 20, 65535),
       kImgErrNoMemory},
      {"OS/2 40000 wide", withU16(withU16(os2, 18, 40000), 20, 2), kImgErrNotSupported},
      {"OS/2 of no width", withU16(os2, 18, 0), kImgErrCompressedData},
      {"5-6-5 of no planes", withU16(rgb565, 26, 0), kImgErrCompressedData},
      {"RLE8 saying 4 bits", withU16(rle8, 28, 4), kImgErrCompressedData},
      {"bit fields of 24 bits", withU16(rgb565, 28, 24), kImgErrCompressedData},
      {"a palette of 1000 entries", withU32(rle8, 46, 1000), kImgErrCompressedData},
      {"JPEG inside", withU32(rgb565, 30, 4), kImgErrNotSupported},
      {"PNG inside", withU32(rgb565, 30, 5), kImgErrNotSupported},
      {"OS/2 2.x Huffman", withU32(withU32(os2, 14, 64), 30, 3), kImgErrNotSupported},
      {"a 20-byte header", withU32(rgb565, 14, 20), kImgErrNotSupported},
      {"64 bits a pixel", withU16(rgb565, 28, 64), kImgErrNotSupported},
  };
  const QString dir = testsupport::makeScratchDir("hostile");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileInfo info;
    ImageBuffer kept = testpages::page(1, 40, 30);
    const QString path = testpages::writeFile(dir + "/hostile.bmp", c.bytes);
    EXPECT_EQ(readFileInfo(path, 0, info), c.answer);
    EXPECT_EQ(loadFile(path, 0, kept), c.answer);
    EXPECT_EQ(loadMemory(c.bytes, 0, kept), c.answer);
    EXPECT_TRUE(kept.samePixels(testpages::page(1, 40, 30)));
  }
}


// A palette BMP of one row per entry of `rows`, `bits` a pixel: a header of
// `headerSize` bytes (12: OS/2 1.x), `entries` palette colours from
// `colours`, uncompressed or run-length (each pixel a run of one), its rows
// stored bottom up or top down.
struct PaletteBmp {
  quint32 headerSize = 40;
  unsigned bits = 8;
  quint32 compression = 0;
  bool topDown = false;
};

QByteArray paletteBmp(const PaletteBmp& k, int entries, const std::vector<QRgb>& colours,
                      const std::vector<std::vector<int>>& rows) {
  const auto u16 = [](QByteArray& b, unsigned v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
  const auto u32 = [&u16](QByteArray& b, quint32 v) {
    u16(b, v & 0xffff);
    u16(b, v >> 16);
  };
  const int w = int(rows[0].size());
  const int h = int(rows.size());
  QByteArray header;
  u32(header, k.headerSize);
  if (k.headerSize == 12) {
    u16(header, unsigned(w));
    u16(header, unsigned(h));
    u16(header, 1);
    u16(header, k.bits);
  } else {
    u32(header, quint32(w));
    u32(header, quint32(k.topDown ? -h : h));
    u16(header, 1);
    u16(header, k.bits);
    u32(header, k.compression);
    u32(header, 0);
    u32(header, 3937);  // 100 dpi
    u32(header, 3937);
    u32(header, quint32(entries));
    u32(header, 0);
    header += QByteArray(qsizetype(k.headerSize) - header.size(), '\0');
  }
  QByteArray palette;
  for (int i = 0; i < entries; ++i) {
    const QRgb c = colours[size_t(i)];
    palette.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
    if (k.headerSize != 12) palette.append('\0');
  }
  QByteArray pixels;
  for (int y = 0; y < h; ++y) {
    const std::vector<int>& row = rows[size_t(k.topDown ? y : h - 1 - y)];
    if (k.compression != 0) {
      for (const int index : row) pixels.append(char(1)).append(char(k.bits == 4 ? index * 17 : index));
      pixels.append('\0').append('\0');
      continue;
    }
    QByteArray packed;
    unsigned held = 0, count = 0;
    for (const int index : row) {
      held = (held << k.bits) | unsigned(index);
      count += k.bits;
      if (count == 8) {
        packed.append(char(held));
        held = count = 0;
      }
    }
    if (count > 0) packed.append(char(held << (8 - count)));
    while (packed.size() % 4 != 0) packed.append('\0');
    pixels += packed;
  }
  if (k.compression != 0) pixels.append('\0').append('\1');
  const quint32 dataAt = quint32(14 + header.size() + palette.size());
  QByteArray file("BM");
  u32(file, dataAt + quint32(pixels.size()));
  u32(file, 0);
  u32(file, dataAt);
  return file + header + palette + pixels;
}

// One rule for every BMP kind: a pixel whose index lies past a palette
// shorter than the depth allows shows black, uncompressed or run-length,
// whichever decoder reads the kind; the picture is the one the same file
// gives with its palette filled up with black.
TEST(BmpKinds, AnIndexPastAShortPaletteShowsBlackInEveryKind) {
  const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), black = qRgb(0, 0, 0);
  const struct {
    const char* what;
    PaletteBmp kind;
  } kinds[] = {
      {"Windows 3, 8 bits", {40, 8, 0, false}},
      {"Windows 3, 8 bits, top down", {40, 8, 0, true}},
      {"Windows 3, 4 bits", {40, 4, 0, false}},
      {"Windows 3, 2 bits", {40, 2, 0, false}},
      {"Windows 3, 1 bit", {40, 1, 0, false}},
      {"Windows 4, 8 bits", {108, 8, 0, false}},
      {"Windows 5, 4 bits", {124, 4, 0, false}},
      {"OS/2 2.x, 8 bits", {64, 8, 0, false}},
      {"56-byte header, 4 bits", {56, 4, 0, false}},
      {"52-byte header, 1 bit", {52, 1, 0, false}},
      {"RLE8", {40, 8, 1, false}},
      {"RLE8, top down", {40, 8, 1, true}},
      {"RLE4", {40, 4, 2, false}},
  };
  const QString dir = testsupport::makeScratchDir("palette");
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.what);
    const int indices = 1 << k.kind.bits;
    // Two colours (white alone at 1 bit, which both decoders of 1 bit keep
    // as black and white); every index the depth allows, in two rows read
    // in opposite directions.
    const int entries = k.kind.bits == 1 ? 1 : 2;
    const QRgb first0 = k.kind.bits == 1 ? qRgb(255, 255, 255) : red;
    std::vector<int> first;
    for (int i = 0; i < std::max(indices, 6); ++i) first.push_back(i % indices);
    if (k.kind.bits == 8) first.insert(first.end(), {200, 255, 1, 0});
    const std::vector<std::vector<int>> rows = {first, {first.rbegin(), first.rend()}};
    std::vector<QRgb> palette(size_t(indices), black);
    palette[0] = first0;
    if (entries > 1) palette[1] = blue;
    const QByteArray shortPalette = paletteBmp(k.kind, entries, palette, rows);
    const QByteArray fullPalette = paletteBmp(k.kind, indices, palette, rows);
    const QString path = testpages::writeFile(dir + "/short.bmp", shortPalette);
    FileInfo info;
    ASSERT_EQ(readFileInfo(path, 0, info), kImgOk);
    ImageBuffer fromFile, fromMemory, full;
    ASSERT_EQ(loadFile(path, 0, fromFile), kImgOk);
    ASSERT_EQ(loadMemory(shortPalette, 0, fromMemory), kImgOk);
    ASSERT_EQ(loadMemory(fullPalette, 0, full), kImgOk);
    EXPECT_TRUE(fromMemory.samePixels(fromFile));
    EXPECT_EQ(fromFile.bitsPerPixel(), full.bitsPerPixel());
    EXPECT_EQ(fromFile.xResolution(), 100);
    const QImage picture = fromFile.toQImage().convertToFormat(QImage::Format_RGB32);
    const QImage filled = full.toQImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(int(first.size()), 2));
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        const int index = rows[size_t(y)][size_t(x)];
        const QRgb want = index == 0 ? first0 : index == 1 && entries > 1 ? blue : black;
        EXPECT_EQ(picture.pixel(x, y), want) << "index " << index << " at " << x << "," << y;
        EXPECT_EQ(picture.pixel(x, y), filled.pixel(x, y)) << x << "," << y;
      }
    }
  }
  // One bit with a colour: our reader keeps it as Leptonica keeps a whole
  // palette, in colour.
  const PaletteBmp mono{40, 1, 0, false};
  const std::vector<std::vector<int>> rows = {{0, 1, 1, 0, 1}, {1, 0, 0, 1, 0}};
  ImageBuffer shortOne, fullOne;
  ASSERT_EQ(loadMemory(paletteBmp(mono, 1, {red, black}, rows), 0, shortOne), kImgOk);
  ASSERT_EQ(loadMemory(paletteBmp(mono, 2, {red, black}, rows), 0, fullOne), kImgOk);
  EXPECT_EQ(shortOne.bitsPerPixel(), 24);
  EXPECT_TRUE(shortOne.samePixels(fullOne));
  EXPECT_EQ(shortOne.toQImage().pixel(0, 0), red);
}

}  // namespace
