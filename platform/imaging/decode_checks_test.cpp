// What the reader checks before it decodes: a GIF's first frame's size, the
// bytes the widest decoding stage takes, a side longer than the control or
// the store takes, and data too short to fill the size a header announces.
// File information and loading agree on each.

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <QtEndian>

#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_edits.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/test_bmp_files.h"
#include "platform/imaging/test_pages.h"
#include "platform/imaging/test_size_claims.h"
#include "testsupport/test_environment.h"

using namespace imaging;

namespace {

using testpages::fromLept;

int writePng(l_uint8** data, size_t* size, PIX* pix) {
  return pixWriteMemPng(data, size, pix, 0.0f);
}
int writeLossyWebp(l_uint8** data, size_t* size, PIX* pix) {
  return pixWriteMemWebP(data, size, pix, 80, 0);
}
int writeLosslessWebp(l_uint8** data, size_t* size, PIX* pix) {
  return pixWriteMemWebP(data, size, pix, 100, 1);
}

// A GIF of two frames of w x h on a 1 x 1 logical screen; the frames carry
// only a clear code and an end code.
QByteArray twoFrameGif(int w, int h) {
  QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
  gif += QByteArray("\0\0\0\xff\xff\xff", 6);  // global colour table, 2 colours
  for (int frame = 0; frame < 2; ++frame) {
    QByteArray d("\x2c\0\0\0\0\0\0\0\0\0", 10);
    qToLittleEndian<quint16>(quint16(w), d.data() + 5);
    qToLittleEndian<quint16>(quint16(h), d.data() + 7);
    gif += d + QByteArray("\x02\x02\x44\x01\x00", 5);
  }
  return gif + QByteArray("\x3b", 1);
}

QByteArray withJpegSize(QByteArray jpeg, int w, int h) {
  for (qsizetype i = 2; i + 9 < jpeg.size(); ++i) {
    if (quint8(jpeg[i]) == 0xFF && (quint8(jpeg[i + 1]) == 0xC0 || quint8(jpeg[i + 1]) == 0xC2)) {
      qToBigEndian<quint16>(quint16(h), jpeg.data() + i + 5);
      qToBigEndian<quint16>(quint16(w), jpeg.data() + i + 7);
      return jpeg;
    }
  }
  return {};
}

QByteArray withPngHeader(QByteArray png, int w, int h, int depth, int colourType) {
  qToBigEndian<quint32>(quint32(w), png.data() + 16);
  qToBigEndian<quint32>(quint32(h), png.data() + 20);
  png[24] = char(depth);
  png[25] = char(colourType);
  return png;  // the header's check sum is left stale: the reader never gets that far
}

// Little-endian uncompressed TIFF, one strip of `stripBytes`.
QByteArray uncompressedTiff(quint32 w, quint32 h, quint32 stripBytes, quint32 bits = 8,
                            quint32 samples = 1, quint32 orientation = 1) {
  QByteArray t("II*\0\x08\0\0\0", 8);
  const struct {
    quint16 tag, type;
    quint32 value;
  } entries[] = {{256, 4, w},
                 {257, 4, h},
                 {258, 3, bits},
                 {259, 3, 1},
                 {262, 3, samples >= 3 ? 2u : 1u},
                 {273, 4, 200},
                 {274, 3, orientation},
                 {277, 3, samples},
                 {278, 4, h},
                 {279, 4, stripBytes}};
  QByteArray ifd(2, '\0');
  qToLittleEndian<quint16>(10, ifd.data());
  for (const auto& e : entries) {
    QByteArray entry(12, '\0');
    qToLittleEndian<quint16>(e.tag, entry.data());
    qToLittleEndian<quint16>(e.type, entry.data() + 2);
    qToLittleEndian<quint32>(1, entry.data() + 4);
    if (e.type == 3) {
      qToLittleEndian<quint16>(quint16(e.value), entry.data() + 8);
    } else {
      qToLittleEndian<quint32>(e.value, entry.data() + 8);
    }
    ifd += entry;
  }
  t += ifd + QByteArray(4, '\0');
  t += QByteArray(200 - t.size(), '\0');
  return t + QByteArray(qsizetype(stripBytes), '\x80');
}

TEST(DecodeChecks, GifSizeIsItsFirstFrameNotItsScreen) {
  const QString dir = testsupport::makeScratchDir();
  // A real GIF whose logical screen was cut to 1 x 1.
  QByteArray gif = testpages::flatLeptFile(300, 200, 8, 0xff, 1, pixWriteMemGif);
  ASSERT_GT(gif.size(), 13);
  gif[6] = 1, gif[7] = 0, gif[8] = 1, gif[9] = 0;
  const QString path = testpages::writeFile(dir + "/screen.gif", gif);
  FileInfo info;
  ASSERT_EQ(readFileInfo(path, 0, info), kImgOk);
  EXPECT_EQ(info.width, 300);
  EXPECT_EQ(info.height, 200);
  ImageBuffer loaded;
  ASSERT_EQ(loadFile(path, 0, loaded), kImgOk);
  EXPECT_EQ(loaded.size(), QSize(300, 200));

  // The decoder reads the first frame alone: two frames each within the
  // limit, together past it, pass as the first; a first frame past the
  // limit is refused before anything is decoded.
  ASSERT_EQ(readFileInfo(testpages::writeFile(dir + "/two.gif", twoFrameGif(9000, 9000)), 0, info),
            kImgOk);
  EXPECT_EQ(QSize(info.width, info.height), QSize(9000, 9000));
  const QByteArray huge = twoFrameGif(13000, 13000);
  EXPECT_EQ(loadMemory(huge, 0, loaded), kImgErrNoMemory);
  EXPECT_EQ(readFileInfo(testpages::writeFile(dir + "/huge.gif", huge), 0, info), kImgErrNoMemory);
  EXPECT_EQ(loaded.size(), QSize(300, 200));  // untouched
}

TEST(DecodeChecks, HeadersThatDataCannotFillOrMemoryCannotHold) {
  const QString dir = testsupport::makeScratchDir();
  QByteArray jpeg, png;
  const QByteArray webp = testpages::flatLeptFile(300, 200, 32, 0x20406000, 3, writeLossyWebp);
  ASSERT_EQ(saveMemory(testpages::page(24, 200, 200), kFormatJpegStore, 24, -2, jpeg), kImgOk);
  ASSERT_EQ(saveMemory(testpages::page(8, 200, 200), kFormatPngStore, 8, 0, png), kImgOk);
  const struct {
    const char* name;
    QByteArray bytes;
    int error;
  } cases[] = {
      {"raw pnm, 100 bytes for 5000 x 5000",
       QByteArray("P5\n# comment\n5000 5000\n255\n") + QByteArray(100, '\x7f'),
       kImgErrPrematureEof},
      {"raw pnm, one byte short", QByteArray("P6 10 10 255\n") + QByteArray(299, '\x7f'),
       kImgErrPrematureEof},
      {"plain pnm, too few samples", QByteArray("P2 100 100 255\n1 2 3\n"), kImgErrPrematureEof},
      {"uncompressed tiff strip of 4 bytes for 8000 x 8000", uncompressedTiff(8000, 8000, 4),
       kImgErrPrematureEof},
      {"jpeg data of 200 x 200 announcing 20000 x 7000", withJpegSize(jpeg, 20000, 7000),
       kImgErrPrematureEof},
      {"png data of 200 x 200 announcing 12000 x 12000", withPngHeader(png, 12000, 12000, 8, 0),
       kImgErrPrematureEof},
      {"webp shorter than its container says", webp.left(webp.size() - 8), kImgErrPrematureEof},
      {"16-bit png with alpha of 81 Mpixel: 8 bytes a pixel while decoding",
       withPngHeader(png, 9000, 9000, 16, 6), kImgErrNoMemory},
      {"16-bit tiff with alpha of 81 Mpixel", uncompressedTiff(9000, 9000, 4, 16, 4),
       kImgErrNoMemory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.isEmpty());
    const QString path = testpages::writeFile(dir + "/case", c.bytes);
    FileInfo info;
    EXPECT_EQ(readFileInfo(path, 0, info), c.error);
    ImageBuffer loaded;
    EXPECT_EQ(loadFile(path, 0, loaded), c.error);
    EXPECT_EQ(loadMemory(c.bytes, 0, loaded), c.error);
    EXPECT_TRUE(loaded.isNull());
  }
  // The same kinds with all their data load.
  ImageBuffer loaded;
  EXPECT_EQ(loadMemory(QByteArray("P6 10 10 255\n") + QByteArray(300, '\x7f'), 0, loaded), kImgOk);
  EXPECT_EQ(loadMemory(webp, 0, loaded), kImgOk);
  EXPECT_EQ(loadMemory(uncompressedTiff(20, 10, 200), 0, loaded), kImgOk);
  EXPECT_EQ(loaded.size(), QSize(20, 10));
}

// A file's page is read to be stored: one whose side the store cannot keep
// is refused from its header, in every format, with the reason. A JPEG that
// long no decoder reads at all, stored or not.
TEST(DecodeChecks, AFilesPageTooLongToStoreIsRefusedFromItsHeader) {
  const QString dir = testsupport::makeScratchDir();
  for (const testclaims::Claim& c : testclaims::longSidedPages()) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.bytes.size(), 2000);  // a few bytes for 150 million pixels
    const QString path = testpages::writeFile(dir + "/claim", c.bytes);
    FileInfo info;
    EXPECT_EQ(readFileInfo(path, c.page, info), kImgErrInvRange);
    ImageBuffer kept = testpages::page(1, 40, 30);
    EXPECT_EQ(loadFile(path, c.page, kept), kImgErrInvRange);
    if (c.jpeg) {
      EXPECT_EQ(loadMemory(c.bytes, c.page, kept), kImgErrInvRange);
    }
    EXPECT_TRUE(kept.samePixels(testpages::page(1, 40, 30)));  // untouched
  }
  // The first page of the two-page TIFF is within the limits.
  const QString twoPages = testpages::writeFile(
      dir + "/two.tif", testclaims::tiffOf({{20, 10, 1, 200}, {1500, 100000, 1, 4}}));
  FileInfo info;
  ASSERT_EQ(readFileInfo(twoPages, 1, info), kImgOk);
  EXPECT_EQ(info.pageCount, 2);
  ImageBuffer first;
  EXPECT_EQ(loadFile(twoPages, 1, first), kImgOk);
  EXPECT_EQ(first.size(), QSize(20, 10));
}

// The store keeps grey and colour pages as JPEG, at most kMaxJpegSide on a
// side, and black-and-white (G4) and 4-bit (PNG) ones as long as the control
// holds them: a file's page is refused exactly past what its stored form
// holds. A page already stored loads within the control's own limit, and a
// JPEG of it is refused with the same reason, before anything is encoded.
TEST(DecodeChecks, AFilesPageMayBeAsLongAsItsStoredFormHolds) {
  const QString dir = testsupport::makeScratchDir();
  const struct {
    int bits;
    int width, height;
    int fromFile;  // the answer of a file load
  } cases[] = {
      {8, 65'500, 2, kImgOk},         {8, 65'501, 2, kImgErrInvRange},
      {24, 3, 65'500, kImgOk},        {24, 3, 65'501, kImgErrInvRange},
      {1, 100'000, 9, kImgOk},        {4, 2, 100'000, kImgOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.width) + " x " +
                 std::to_string(c.height));
    ImageBuffer made;
    ASSERT_EQ(createImage(made, c.width, c.height, c.bits), kImgOk);
    QByteArray png;
    ASSERT_EQ(saveMemory(made, kFormatPngStore, c.bits, 0, png), kImgOk);
    const QString path = testpages::writeFile(dir + "/page.png", png);
    FileInfo info;
    EXPECT_EQ(readFileInfo(path, 0, info), c.fromFile);
    ImageBuffer fromFile, stored;
    EXPECT_EQ(loadFile(path, 0, fromFile), c.fromFile);
    ASSERT_EQ(loadMemory(png, 0, stored), kImgOk);
    ASSERT_EQ(stored.bitsPerPixel(), c.bits);
    EXPECT_EQ(stored.size(), QSize(c.width, c.height));
    // The form the store keeps a page of this depth in.
    const int format = c.bits == 1   ? kFormatTiffG4Store
                       : c.bits == 4 ? kFormatPngStore
                                     : kFormatJpegStore;
    const bool fits = std::max(c.width, c.height) <= storedSideLimit(c.bits);
    EXPECT_EQ(fits, c.fromFile == kImgOk);
    QByteArray bytes;
    EXPECT_EQ(saveMemory(stored, format, c.bits, -2, bytes), fits ? kImgOk : kImgErrInvRange);
    EXPECT_EQ(bytes.isEmpty(), !fits);
    EXPECT_EQ(saveFile(stored, dir + "/out.jpg", kFormatJpegFile, 0, -2, false),
              std::max(c.width, c.height) <= kMaxJpegSide ? kImgOk : kImgErrInvRange);
  }
  // A side past the control's own limit is no lack of memory either, at any
  // depth, from a file or stored.
  const QByteArray pbm = QByteArray("P4 100001 8\n") + QByteArray(12'501 * 8, '\0');
  ImageBuffer loaded;
  EXPECT_EQ(loadMemory(pbm, 0, loaded), kImgErrInvRange);
  EXPECT_EQ(loadFile(testpages::writeFile(dir + "/long.pbm", pbm), 0, loaded), kImgErrInvRange);
  EXPECT_TRUE(loaded.isNull());
}

// Files of every format the control reads, and Netpbm headers in every
// form the decoder takes: the size the file information tells (what the
// header check passed) is the size loaded, from the file and from memory.
TEST(DecodeChecks, EveryFormatLoadsTheSizeItsHeaderTold) {
  const QString dir = testsupport::makeScratchDir();
  const ImageBuffer colour = testpages::page(24, 70, 50);
  const ImageBuffer mono = testpages::page(1, 70, 50);
  std::vector<std::pair<std::string, QByteArray>> files;
  const auto saved = [&](const char* name, const ImageBuffer& page, int format, int bits,
                         int quality) {
    QByteArray bytes;
    EXPECT_EQ(saveMemory(page, format, bits, quality, bytes), kImgOk) << name;
    files.emplace_back(name, bytes);
  };
  saved("colour TIFF", colour, kFormatTiffFile, 24, 0);
  saved("G4 TIFF", mono, kFormatTiffG4Store, 1, 0);
  saved("grey PNG", testpages::page(8, 70, 50), kFormatPngStore, 8, 0);
  saved("4-bit PNG", testpages::page(4, 70, 50), kFormatPngStore, 4, 0);
  saved("JPEG", colour, kFormatJpegStore, 24, -2);
  files.emplace_back("progressive JPEG", testclaims::progressiveRepeatingItsLastScan(70, 50, 0));
  files.emplace_back("PNG with alpha",
                     testpages::flatLeptFile(70, 50, 32, 0x20406080, 4, writePng));
  files.emplace_back("WebP", testpages::flatLeptFile(70, 50, 32, 0x20406080, 3, writeLossyWebp));
  files.emplace_back("lossless WebP",
                     testpages::flatLeptFile(70, 50, 32, 0x20406080, 3, writeLosslessWebp));
  files.emplace_back("GIF", testpages::flatLeptFile(70, 50, 8, 0xff, 1, pixWriteMemGif));
  files.emplace_back("BMP", testpages::flatLeptFile(70, 50, 8, 0xff, 1, pixWriteMemBmp));
  files.emplace_back("RLE8 BMP", testbmp::file(testbmp::Kind::Rle8, 70, 50));
  files.emplace_back("Photoshop", testclaims::photoshopClaiming(70, 50) + QByteArray(3 * 3500, 'a'));
  const QByteArray grey(70 * 50 * 2, '\x40');
  const char* netpbm[] = {
      "P5\n70 50\n255\n",
      "P5\n# a comment\n# and another\n70 50\n255\n",
      "P5#right after the kind\n70 50\n255\n",
      "P5\n00000000000000000070 00050\n0000255\n",
      "P5\t70\v\f50\r\n255\r",
      "P5 70 50 15\n",
      "P5 70 50 3\n",
      "P5 70 50 65535\n",
      "P4\n70 50\n",
      "P6 70 50 255\n",
  };
  files.emplace_back("grey TIFF", uncompressedTiff(70, 50, 3500));
  for (const char* header : netpbm) files.emplace_back(header, QByteArray(header) + grey + grey);
  files.emplace_back("P2", QByteArray("P2 70 50 255\n") + QByteArray("9 ").repeated(3500));
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(bytes.isEmpty());
    const QString path = testpages::writeFile(dir + "/page", bytes);
    FileInfo info;
    ASSERT_EQ(readFileInfo(path, 0, info), kImgOk);
    EXPECT_EQ(QSize(info.width, info.height), QSize(70, 50));
    ImageBuffer fromFile, fromMemory;
    ASSERT_EQ(loadFile(path, 0, fromFile), kImgOk);
    EXPECT_EQ(fromFile.size(), QSize(70, 50));
    ASSERT_EQ(loadMemory(bytes, 0, fromMemory), kImgOk);
    EXPECT_EQ(fromMemory.size(), QSize(70, 50));
  }
  // A TIFF page the decoder turns a quarter, as its orientation tag says,
  // was checked turned.
  for (const quint32 samples : {1u, 3u}) {
    const QByteArray turned = uncompressedTiff(70, 50, 3500 * samples, 8, samples, 6);
    ImageBuffer fromFile, fromMemory;
    ASSERT_EQ(loadFile(testpages::writeFile(dir + "/turned.tif", turned), 0, fromFile), kImgOk);
    EXPECT_EQ(fromFile.size(), QSize(50, 70));
    ASSERT_EQ(loadMemory(turned, 0, fromMemory), kImgOk);
    EXPECT_EQ(fromMemory.size(), QSize(50, 70));
  }
}

TEST(DecodeChecks, AlphaIsLaidOnWhite) {
  PIX* pix = pixCreate(4, 2, 32);
  pixSetSpp(pix, 4);
  pixSetAllArbitrary(pix, 0xff000080);  // red, half transparent
  pixSetPixel(pix, 3, 1, 0x00ff00ff);   // green, opaque
  l_uint8* data = nullptr;
  size_t size = 0;
  ASSERT_EQ(pixWriteMemPng(&data, &size, pix, 0.0f), 0);
  pixDestroy(&pix);
  ImageBuffer loaded;
  ASSERT_EQ(loadMemory(fromLept(data, size), 0, loaded), kImgOk);
  ASSERT_EQ(loaded.bitsPerPixel(), 24);
  const QImage picture = loaded.toQImage();
  // Half red over white: red stays full, green and blue half way.
  const QRgb mixed = picture.pixel(0, 0);
  EXPECT_EQ(qRed(mixed), 255);
  EXPECT_NEAR(qGreen(mixed), 127.5, 0.5);
  EXPECT_EQ(qBlue(mixed), qGreen(mixed));
  EXPECT_EQ(picture.pixel(3, 1), qRgb(0, 255, 0));
}

// Small files of every format the decoder knows, their headers cut and
// changed byte by byte: the checks before decoding meet every kind of broken
// header; the answer is an image or an error number, never a crash.
TEST(DecodeChecks, ChangedHeadersAnswerAnImageOrAnError) {
  const ImageBuffer colour = testpages::page(24, 40, 30);
  const ImageBuffer mono = testpages::page(1, 40, 30);
  QByteArray tiff, g4, png, jpeg, gif, bmp, pnm;
  saveMemory(colour, kFormatTiffFile, 24, 0, tiff);
  saveMemory(mono, kFormatTiffG4Store, 1, 0, g4);
  saveMemory(colour, kFormatPngStore, 24, 0, png);
  saveMemory(colour, kFormatJpegStore, 24, -2, jpeg);
  gif = testpages::flatLeptFile(40, 30, 8, 0xff, 1, pixWriteMemGif);
  bmp = testpages::flatLeptFile(40, 30, 8, 0xff, 1, pixWriteMemBmp);
  pnm = testpages::flatLeptFile(40, 30, 8, 0xff, 1, pixWriteMemPnm);
  int images = 0, errors = 0;
  for (const QByteArray& file : {tiff, g4, png, jpeg, gif, bmp, pnm}) {
    ASSERT_FALSE(file.isEmpty());
    std::vector<QByteArray> variants;
    for (qsizetype n = 0; n < file.size(); n += 7) variants.push_back(file.left(n));
    for (qsizetype i = 0; i < std::min<qsizetype>(file.size(), 64); ++i) {
      for (const char value : {'\x00', '\x01', '\x7f', '\xff'}) {
        variants.push_back(file);
        variants.back()[i] = value;
      }
    }
    for (const QByteArray& bytes : variants) {
      ImageBuffer loaded;
      const int rc = loadMemory(bytes, 0, loaded);
      EXPECT_TRUE(rc == kImgOk || rc >= kImgErrFailure);
      EXPECT_EQ(rc == kImgOk, !loaded.isNull());
      EXPECT_TRUE(rc != kImgOk || dimensionsAllowed(loaded.width(), loaded.height()));
      (rc == kImgOk ? images : errors) += 1;
    }
  }
  EXPECT_GT(images, 0);
  EXPECT_GT(errors, 0);
}

}  // namespace
