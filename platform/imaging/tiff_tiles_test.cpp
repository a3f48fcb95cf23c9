// TIFF pages stored in tiles load as the same pages stored in strips do, of
// every kind the strip decoder reads (depths, colour maps, alpha, planes,
// orientation, JPEG), also as pages of a multipage file; and the check
// takes a directory's strips and tiles as libtiff itself takes them.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <QImage>
#include <QtEndian>
#include <string>
#include <vector>

#include "platform/imaging/byte_source.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/test_pages.h"
#include "platform/imaging/test_tiff_files.h"
#include "platform/imaging/tiff_directory.h"
#include "platform/imaging/tiff_stream.h"
#include "testsupport/test_environment.h"

using namespace imaging;

namespace {

testtiff::Page pageOf(int w, int h, int samples, int bits, int compression) {
  testtiff::Page p;
  p.width = w;
  p.height = h;
  p.samples = samples;
  p.bits = bits;
  p.compression = compression;
  p.sample = [bits](int x, int y, int s) { return testtiff::pattern(x, y, s, bits); };
  return p;
}

testtiff::Page tiled(testtiff::Page p, int tileWidth, int tileLength) {
  p.tileWidth = tileWidth;
  p.tileLength = tileLength;
  return p;
}

struct Kind {
  std::string name;
  testtiff::Page page;  // in strips; the same in tiles is made of it
  int tileWidth, tileLength;
  bool lossy = false;
  // Compared with the page in strips of contiguous samples: the strip
  // decoder takes colour in planes only in tiles.
  bool contiguousInStrips = false;
};

std::vector<Kind> kinds() {
  const auto with = [](testtiff::Page p, auto change) {
    change(p);
    return p;
  };
  return {
      {"grey, LZW", pageOf(100, 70, 1, 8, COMPRESSION_LZW), 16, 16},
      {"black and white, G4", pageOf(100, 70, 1, 1, COMPRESSION_CCITTFAX4), 32, 16},
      {"2-bit grey, uncompressed", pageOf(100, 70, 1, 2, COMPRESSION_NONE), 16, 32},
      {"4-bit colour map, deflate",
       with(pageOf(100, 70, 1, 4, COMPRESSION_ADOBE_DEFLATE), [](auto& p) { p.palette = true; }),
       48, 16},
      {"16-bit grey, LZW", pageOf(100, 70, 1, 16, COMPRESSION_LZW), 16, 16},
      {"grey and alpha, LZW", pageOf(100, 70, 2, 8, COMPRESSION_LZW), 16, 16},
      {"16-bit grey and alpha, LZW", pageOf(100, 70, 2, 16, COMPRESSION_LZW), 32, 32},
      {"16-bit grey and alpha, separate planes",
       with(pageOf(100, 70, 2, 16, COMPRESSION_LZW), [](auto& p) { p.separatePlanes = true; }), 16,
       16},
      {"colour, LZW, as ImageMagick tiles it", pageOf(300, 200, 3, 8, COMPRESSION_LZW), 64, 64},
      {"colour, separate planes",
       with(pageOf(100, 70, 3, 8, COMPRESSION_LZW), [](auto& p) { p.separatePlanes = true; }), 16,
       16, false, true},
      {"colour and alpha", pageOf(100, 70, 4, 8, COMPRESSION_LZW), 16, 16},
      {"colour and alpha, uncompressed", pageOf(100, 70, 4, 8, COMPRESSION_NONE), 24, 24},
      {"16-bit colour", pageOf(100, 70, 3, 16, COMPRESSION_LZW), 16, 16},
      {"16-bit colour, uncompressed", pageOf(100, 70, 3, 16, COMPRESSION_NONE), 16, 16},
      {"colour, separate planes, uncompressed",
       with(pageOf(100, 70, 3, 8, COMPRESSION_NONE), [](auto& p) { p.separatePlanes = true; }), 24,
       24, false, true},
      {"colour turned a quarter (orientation 6)",
       with(pageOf(100, 70, 3, 8, COMPRESSION_LZW), [](auto& p) { p.orientation = 6; }), 32, 16},
      {"grey mirrored and turned (orientation 5)",
       with(pageOf(100, 70, 1, 8, COMPRESSION_LZW), [](auto& p) { p.orientation = 5; }), 16, 16},
      {"grey upside down (orientation 3)",
       with(pageOf(100, 70, 1, 8, COMPRESSION_NONE), [](auto& p) { p.orientation = 3; }), 16, 16},
      {"colour JPEG, as ImageMagick writes it (RGB)", pageOf(300, 200, 3, 8, COMPRESSION_JPEG), 64,
       64, true},
      {"colour JPEG stored as YCbCr",
       with(pageOf(300, 200, 3, 8, COMPRESSION_JPEG), [](auto& p) { p.ycbcr = true; }), 64, 64,
       true},
      {"grey JPEG", pageOf(300, 200, 1, 8, COMPRESSION_JPEG), 64, 64, true},
  };
}

// Every kind the strip decoder reads, in tiles that do not divide the page:
// the same size, depth, resolution and pixels (JPEG: within its loss) as the
// page in strips, from a file and from memory.
TEST(TiffTiles, TiledPagesLoadAsTheSamePagesInStrips) {
  const QString dir = testsupport::makeScratchDir();
  for (const Kind& k : kinds()) {
    SCOPED_TRACE(k.name);
    testtiff::Page reference = k.page;
    reference.separatePlanes = reference.separatePlanes && !k.contiguousInStrips;
    const QByteArray strips = testtiff::tiffOf({reference});
    const QByteArray tiles = testtiff::tiffOf({tiled(k.page, k.tileWidth, k.tileLength)});
    ASSERT_FALSE(strips.isEmpty());
    ASSERT_FALSE(tiles.isEmpty());
    ImageBuffer inStrips;
    ASSERT_EQ(loadMemory(strips, 0, inStrips), kImgOk);
    FileInfo info, stripsInfo;
    ASSERT_EQ(readFileInfo(testpages::writeFile(dir + "/strips.tif", strips), 0, stripsInfo),
              kImgOk);
    const QString path = testpages::writeFile(dir + "/tiles.tif", tiles);
    ASSERT_EQ(readFileInfo(path, 0, info), kImgOk);
    ImageBuffer fromFile, fromMemory;
    ASSERT_EQ(loadFile(path, 0, fromFile), kImgOk);
    ASSERT_EQ(loadMemory(tiles, 0, fromMemory), kImgOk);
    EXPECT_EQ(fromFile.size(), inStrips.size());
    EXPECT_EQ(fromFile.bitsPerPixel(), inStrips.bitsPerPixel());
    EXPECT_EQ(QSize(info.width, info.height), QSize(stripsInfo.width, stripsInfo.height));
    EXPECT_EQ(info.bitsPerPixel, stripsInfo.bitsPerPixel);
    EXPECT_EQ(fromFile.xResolution(), 150);
    EXPECT_TRUE(fromFile.samePixels(fromMemory));
    if (k.lossy) {
      EXPECT_LT(testpages::meanGreyDifference(fromFile.toQImage(), inStrips.toQImage()), 2.0);
    } else {
      EXPECT_TRUE(fromFile.samePixels(inStrips));
    }
  }
}

// Every tile size, whether it divides the page or not and whether its bytes
// come to a round number or not, with and without compression, grey and
// colour: each pixel has the page's own samples, from a file and from memory.
// (Alpha, planes and 16 bits uncompressed are among the kinds above.)
TEST(TiffTiles, EveryTileSizeAndCompressionLoadsThePagesOwnSamples) {
  const QString dir = testsupport::makeScratchDir();
  const QSize sizes[] = {{16, 16}, {24, 24}, {32, 16}, {48, 32}, {64, 64}, {128, 128}, {256, 256}};
  for (const int compression : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE}) {
    for (const int samples : {1, 3}) {
      for (const QSize tile : sizes) {
        // Compressed tiles are written by libtiff, in sixteens only.
        if (compression != COMPRESSION_NONE && tile.width() % 16 != 0) continue;
        SCOPED_TRACE(std::to_string(compression) + ", " + std::to_string(samples) +
                     " samples, tiles of " + std::to_string(tile.width()) + " x " +
                     std::to_string(tile.height()));
        const testtiff::Page page =
            tiled(pageOf(200, 150, samples, 8, compression), tile.width(), tile.height());
        const QByteArray bytes = testtiff::tiffOf({page});
        ASSERT_FALSE(bytes.isEmpty());
        ImageBuffer fromFile, fromMemory;
        ASSERT_EQ(loadFile(testpages::writeFile(dir + "/tiles.tif", bytes), 0, fromFile), kImgOk);
        ASSERT_EQ(loadMemory(bytes, 0, fromMemory), kImgOk);
        EXPECT_TRUE(fromFile.samePixels(fromMemory));
        const QImage image = fromFile.toQImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), QSize(200, 150));
        int wrong = 0;
        for (int y = 0; y < 150; ++y) {
          for (int x = 0; x < 200; ++x) {
            const auto s = [&](int i) { return int(testtiff::pattern(x, y, i, 8)); };
            const QRgb want = samples == 1 ? qRgb(s(0), s(0), s(0)) : qRgb(s(0), s(1), s(2));
            const QRgb got = image.pixel(x, y);
            if (got != want && wrong++ == 0)
              ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got << " for " << want;
          }
        }
        EXPECT_EQ(wrong, 0);
      }
    }
  }
}

// A file of fifteen pages, four of them tiled: every page is counted and
// loads, each as its page in strips.
TEST(TiffTiles, EveryPageOfAFileWithTiledPagesLoads) {
  std::vector<testtiff::Page> pages, asStrips;
  for (int i = 0; i < 15; ++i) {
    // Colour in uncompressed tiles of 16 and of 24 among them.
    const int compression = i == 2 || i == 8 ? COMPRESSION_NONE : COMPRESSION_LZW;
    testtiff::Page p = pageOf(40 + i, 30 + 2 * i, i % 2 == 0 ? 3 : 1, 8, compression);
    asStrips.push_back(p);
    const int side = i == 8 ? 24 : 16;
    pages.push_back(i % 3 == 2 && i < 12 ? tiled(p, side, side) : p);
  }
  const QString path =
      testpages::writeFile(testsupport::makeScratchDir() + "/pages.tif", testtiff::tiffOf(pages));
  FileInfo info;
  ASSERT_EQ(readFileInfo(path, 0, info), kImgOk);
  ASSERT_EQ(info.pageCount, 15);
  for (int page = 1; page <= 15; ++page) {
    SCOPED_TRACE(page);
    ASSERT_EQ(readFileInfo(path, page, info), kImgOk);
    ImageBuffer loaded, expected;
    ASSERT_EQ(loadFile(path, page, loaded), kImgOk);
    ASSERT_EQ(loadMemory(testtiff::tiffOf({asStrips[size_t(page - 1)]}), 0, expected), kImgOk);
    EXPECT_TRUE(loaded.samePixels(expected));
  }
}

// A classic little-endian TIFF of an 8 x 8 grey page whose directory holds
// the fields in the order given (SHORT or LONG values, one each), its data
// two blocks of 256 bytes at 200 and 456.
struct Field {
  quint16 tag, type;
  quint32 value;
};

QByteArray directoryOf(const std::vector<Field>& fields) {
  QByteArray t("II*\0\x08\0\0\0", 8);
  QByteArray entries(2, '\0');
  qToLittleEndian<quint16>(quint16(fields.size()), entries.data());
  for (const Field& f : fields) {
    QByteArray e(12, '\0');
    qToLittleEndian<quint16>(f.tag, e.data());
    qToLittleEndian<quint16>(f.type, e.data() + 2);
    qToLittleEndian<quint32>(1, e.data() + 4);
    if (f.type == 3) {
      qToLittleEndian<quint16>(quint16(f.value), e.data() + 8);
    } else {
      qToLittleEndian<quint32>(f.value, e.data() + 8);
    }
    entries += e;
  }
  t += entries + QByteArray(4, '\0');
  t += QByteArray(200 - t.size(), '\0');
  return t + QByteArray(256, '\x80') + QByteArray(256, '\x40');
}

// Whether the strips or tiles are at 200 or 456, tiled or not, and the
// tile's sides: as the check reads them, and as libtiff does.
struct Reading {
  bool opens = true;
  bool tiled = false;
  std::uint64_t firstAt = 0;
  std::uint64_t tileWidth = 0, tileLength = 0;
};

Reading checkReading(const QByteArray& bytes) {
  const ByteSource source(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
  TiffChain chain;
  TiffPage page;
  Reading r;
  if (!readTiffChain(source, chain) || !readTiffPage(source, chain, 0, page)) return {false};
  r.opens = !page.tilesRefused;
  r.tiled = page.tiled;
  if (page.tiled) {
    r.tileWidth = page.tileWidth;
    r.tileLength = page.tileLength;
  }
  return r;
}

Reading libtiffReading(const QByteArray& bytes) {
  const ByteSource source(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
  TiffStream stream{&source};
  const TiffPtr tif = openTiffStream(stream);
  Reading r;
  if (!tif) return {false};
  r.tiled = TIFFIsTiled(tif.get()) != 0;
  r.firstAt = TIFFGetStrileOffset(tif.get(), 0);
  if (r.tiled) {
    std::uint32_t w = 0, l = 0;
    TIFFGetField(tif.get(), TIFFTAG_TILEWIDTH, &w);
    TIFFGetField(tif.get(), TIFFTAG_TILELENGTH, &l);
    r.tileWidth = w;
    r.tileLength = l;
  }
  return r;
}

TEST(TiffTiles, StripsAndTilesAreTakenAsLibtiffTakesThem) {
  const std::vector<Field> page = {{256, 3, 8}, {257, 3, 8}, {258, 3, 8},
                                   {259, 3, 1}, {262, 3, 1}, {277, 3, 1}};
  const auto plus = [&page](std::vector<Field> more) {
    std::vector<Field> all = page;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const struct {
    const char* name;
    std::vector<Field> fields;
  } cases[] = {
      {"a strip table under the tile tags", plus({{278, 3, 8}, {324, 4, 200}, {325, 4, 256}})},
      {"both tables, the tile tags last",
       plus({{273, 4, 200}, {278, 3, 8}, {279, 4, 256}, {324, 4, 456}, {325, 4, 256}})},
      {"both tables, the strip tags last",
       plus({{278, 3, 8}, {324, 4, 456}, {325, 4, 256}, {273, 4, 200}, {279, 4, 256}})},
      {"a tile width after the rows per strip",
       plus({{278, 3, 8}, {322, 3, 16}, {324, 4, 456}, {325, 4, 256}})},
      {"a tile length after the rows per strip",
       plus({{278, 3, 8}, {323, 3, 16}, {324, 4, 200}, {325, 4, 256}})},
      {"a tile width without rows per strip", plus({{322, 3, 16}, {324, 4, 200}, {325, 4, 256}})},
      {"a tile width of 0", plus({{322, 3, 0}, {323, 3, 16}, {324, 4, 200}, {325, 4, 256}})},
      {"tiles under the strip tags",
       plus({{273, 4, 456}, {279, 4, 256}, {322, 3, 16}, {323, 3, 16}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray bytes = directoryOf(c.fields);
    const Reading ours = checkReading(bytes), theirs = libtiffReading(bytes);
    ASSERT_EQ(ours.opens, theirs.opens);
    if (!theirs.opens) continue;
    EXPECT_EQ(ours.tiled, theirs.tiled);
    EXPECT_EQ(ours.tileWidth, theirs.tileWidth);
    EXPECT_EQ(ours.tileLength, theirs.tileLength);
    // The page loads from the data at the offset libtiff takes.
    ImageBuffer loaded;
    ASSERT_EQ(loadMemory(bytes, 0, loaded), kImgOk);
    EXPECT_EQ(testpages::greyAt(loaded, 0, 0), theirs.firstAt == 200 ? 0x80 : 0x40);
  }
}

}  // namespace
