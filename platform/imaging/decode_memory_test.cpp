// A sound picture whose pixels cannot be had answers kImgErrNoMemory, as one
// too large to hold does, and not that its data is damaged; so does a JPEG
// whose bytes, kept to be stored as they are, cannot be had. Damaged files
// keep their answers under the same shortage, and a file's page too long to
// store is refused before any of its pixels are had. What the header check
// counts a decode to hold is all that it holds, in every format.

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "platform/imaging/decode_check.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/test_bmp_files.h"
#include "platform/imaging/test_gif_files.h"
#include "platform/imaging/test_pages.h"
#include "platform/imaging/test_size_claims.h"
#include "platform/imaging/test_tiff_files.h"
#include "testsupport/child_test.h"
#include "testsupport/data_limit.h"
#include "testsupport/test_environment.h"

using namespace imaging;

namespace {

using testsupport::DataLimit;

QByteArray colourJpeg(int width, int height) {
  QByteArray bytes;
  EXPECT_EQ(saveMemory(testpages::page(24, width, height, 300), kFormatJpegFile, 24, -2, bytes),
            kImgOk);
  return bytes;
}

// Where the frame header (SOF0, as our writer makes) starts: its marker.
qsizetype frameHeader(const QByteArray& jpeg) {
  for (qsizetype at = 2; at + 4 <= jpeg.size();) {
    if (uchar(jpeg[at]) != 0xFF) break;
    if (uchar(jpeg[at + 1]) == 0xC0) return at;
    at += 2 + (uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]));
  }
  ADD_FAILURE() << "no baseline frame header";
  return 0;
}

// The test proper, in a child process whose heap no other test has used:
// the picture's pixels are larger than the allocator serves from its heap,
// so with half their size left to map they cannot be had.
TEST(DecodeMemory, DISABLED_PixelsThatCannotBeHadAnswerNoMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(SORTAVO_SANITIZE)
  // The sanitizer's allocator keeps freed blocks mapped for a while and
  // aborts where malloc would answer null: a memory limit means nothing here.
  GTEST_SKIP() << "memory limits are not kept under the address sanitizer";
#endif
  constexpr int kWidth = 4000, kHeight = 3000;
  constexpr qint64 kHeld = qint64(kWidth) * kHeight * 4;
  const QByteArray sound = colourJpeg(kWidth, kHeight);
  // A frame of 12-bit samples, which this decoder refuses from its header.
  QByteArray twelveBits = sound;
  twelveBits[frameHeader(sound) + 4] = 12;
  // A small picture whose first component names a quantisation table the
  // file lacks: refused once its pixels are had.
  QByteArray noTable = colourJpeg(300, 200);
  noTable[frameHeader(noTable) + 12] = 3;
  const QString dir = testsupport::makeScratchDir();
  // A sound JPEG padded after its end past what the limit leaves: the bytes
  // an import keeps, to store the file as it is, cannot be had.
  const QString padded =
      testpages::writeFile(dir + "/padded.jpg", colourJpeg(300, 200) + QByteArray(kHeld / 2, '\0'));
  const struct {
    const char* name;
    QByteArray bytes;
    int error;
  } cases[] = {
      {"sound", sound, kImgErrNoMemory},
      // After a picture that could not be had: each decode answers for itself.
      {"small, without its quantisation table", noTable, kImgErrCompressedData},
      {"12-bit samples", twelveBits, kImgErrCompressedData},
      {"cut short", sound.left(sound.size() / 2), kImgErrPrematureEof},
  };
  {
    const DataLimit limit(kHeld / 2);
    if (!DataLimit::refuses(kHeld)) GTEST_SKIP() << "memory limits are not kept here";
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const QString path = testpages::writeFile(dir + "/picture.jpg", c.bytes);
      ImageBuffer loaded;
      QByteArray kept;  // as an import asks
      EXPECT_EQ(loadFile(path, 0, loaded, nullptr, &kept), c.error);
      EXPECT_EQ(loadFile(path, 0, loaded), c.error);
      EXPECT_EQ(loadMemory(c.bytes, 0, loaded), c.error);  // a stored page
      EXPECT_TRUE(loaded.isNull());
      EXPECT_TRUE(kept.isEmpty());
    }
    ImageBuffer loaded;
    QByteArray kept;
    EXPECT_EQ(loadFile(padded, 0, loaded, nullptr, &kept), kImgErrNoMemory);
    EXPECT_TRUE(loaded.isNull());
    EXPECT_TRUE(kept.isEmpty());
  }
  // With the memory back the same files load.
  ImageBuffer loaded;
  ASSERT_EQ(loadMemory(sound, 0, loaded), kImgOk);
  EXPECT_EQ(loaded.size(), QSize(kWidth, kHeight));
  QByteArray kept;
  EXPECT_EQ(loadFile(padded, 0, loaded, nullptr, &kept), kImgOk);
  EXPECT_FALSE(kept.isEmpty());
  EXPECT_EQ(loadMemory(noTable, 0, loaded), kImgErrCompressedData);
}

// Under a memory limit far below their pixels, the claims of a page too long
// to store still answer their reason from a file: nothing of the picture was
// allocated. The same 64-byte picture read as a stored page is decoded, and
// runs out of memory under that limit.
TEST(DecodeMemory, DISABLED_APageTooLongToStoreIsRefusedBeforeItsPixels) {
#if defined(__SANITIZE_ADDRESS__) || defined(SORTAVO_SANITIZE)
  GTEST_SKIP() << "memory limits are not kept under the address sanitizer";
#endif
  const QString dir = testsupport::makeScratchDir();
  const std::vector<testclaims::Claim> claims = testclaims::longSidedPages();
  std::vector<QString> paths;
  for (const testclaims::Claim& c : claims)
    paths.push_back(testpages::writeFile(dir + "/" + QString::number(paths.size()), c.bytes));
  const QByteArray runLength = testbmp::runLengthClaim(100'000, 1'500);
  constexpr qint64 kPixels = 100'000LL * 1'500;  // one byte each at the least
  const DataLimit limit(kPixels / 8);
  if (!DataLimit::refuses(kPixels)) GTEST_SKIP() << "memory limits are not kept here";
  for (size_t i = 0; i < claims.size(); ++i) {
    SCOPED_TRACE(claims[i].name);
    FileInfo info;
    EXPECT_EQ(readFileInfo(paths[i], claims[i].page, info), kImgErrInvRange);
    ImageBuffer loaded;
    EXPECT_EQ(loadFile(paths[i], claims[i].page, loaded), kImgErrInvRange);
    EXPECT_TRUE(loaded.isNull());
  }
  ImageBuffer stored;
  EXPECT_EQ(loadMemory(runLength, 0, stored), kImgErrNoMemory);
}

// The hostile files answer from their headers, under a limit far below
// what their decoders would have taken.
TEST(DecodeMemory, DISABLED_HostileClaimsAreRefusedBeforeTheirDecoders) {
#if defined(__SANITIZE_ADDRESS__) || defined(SORTAVO_SANITIZE)
  GTEST_SKIP() << "memory limits are not kept under the address sanitizer";
#endif
  const QString dir = testsupport::makeScratchDir();
  const std::vector<testclaims::HostileClaim> claims = testclaims::hostileClaims();
  std::vector<QString> paths;
  for (const testclaims::HostileClaim& c : claims)
    paths.push_back(testpages::writeFile(dir + "/" + QString::number(paths.size()), c.bytes));
  constexpr qint64 kLimit = 64 << 20;
  const DataLimit limit(kLimit);
  if (!DataLimit::refuses(2 * kLimit)) GTEST_SKIP() << "memory limits are not kept here";
  for (size_t i = 0; i < claims.size(); ++i) {
    SCOPED_TRACE(claims[i].name);
    FileInfo info;
    EXPECT_EQ(readFileInfo(paths[i], 0, info), claims[i].fromFile);
    ImageBuffer loaded;
    EXPECT_EQ(loadFile(paths[i], 0, loaded), claims[i].fromFile);
    EXPECT_EQ(loadMemory(claims[i].bytes, 0, loaded), claims[i].fromMemory);
  }
}

struct Counted {
  std::string name;
  QByteArray bytes;
  bool asFile;  // loaded from a file (some decoders read it whole first)
};

// Pages of 2400 x 1600 in each kind of each format whose decoder holds its
// own share beside the picture.
std::vector<Counted> countedPages() {
  constexpr int W = 2400, H = 1600;
  std::vector<Counted> pages;
  const auto lept = [&](const std::string& name, int depth, int spp, bool asFile,
                        const testpages::LeptWriter& write) {
    const QByteArray bytes =
        testpages::flatLeptFile(W, H, depth, depth == 32 ? 0x20406080 : 0x60, spp, write);
    EXPECT_FALSE(bytes.isEmpty()) << name;
    pages.push_back({name, bytes, asFile});
  };
  const auto png = [](l_uint8** d, size_t* n, PIX* p) { return pixWriteMemPng(d, n, p, 0.0f); };
  const auto bmp = [](l_uint8** d, size_t* n, PIX* p) { return pixWriteMemBmp(d, n, p); };
  const auto gif = [](l_uint8** d, size_t* n, PIX* p) { return pixWriteMemGif(d, n, p); };
  const auto pnm = [](l_uint8** d, size_t* n, PIX* p) { return pixWriteMemPnm(d, n, p); };
  const auto tiff = [](l_uint8** d, size_t* n, PIX* p) {
    return pixWriteMemTiff(d, n, p, IFF_TIFF_LZW);
  };
  const auto lossy = [](l_uint8** d, size_t* n, PIX* p) { return pixWriteMemWebP(d, n, p, 80, 0); };
  const auto lossless = [](l_uint8** d, size_t* n, PIX* p) {
    return pixWriteMemWebP(d, n, p, 100, 1);
  };
  const auto jpegTiff = [](l_uint8** d, size_t* n, PIX* p) {
    return pixWriteMemTiff(d, n, p, IFF_TIFF_JPEG);
  };
  // A JPEG strip holds its decoder's share beside libtiff's: all its
  // coefficients where it is progressive.
  for (const int depth : {8, 32}) {
    const std::string kind = depth == 8 ? "grey" : "colour";
    pages.push_back({"TIFF of one progressive " + kind + " JPEG strip",
                     testclaims::tiffOfJpegStrip(testclaims::flatJpeg(depth, W, H, true), W, H,
                                                 depth == 8 ? 1 : 3),
                     true});
  }
  // Tiles decoded one at a time into the page in strips, which the strip
  // decoder then reads.
  const auto tiles = [&](const std::string& name, int samples, int bits, int compression,
                         bool ycbcr, bool asFile) {
    testtiff::Page p;
    p.width = W;
    p.height = H;
    p.samples = samples;
    p.bits = bits;
    p.compression = compression;
    p.ycbcr = ycbcr;
    p.tileWidth = p.tileLength = 256;
    p.sample = [bits](int x, int y, int s) { return testtiff::pattern(x, y, s, bits); };
    pages.push_back({name, testtiff::tiffOf({p}), asFile});
  };
  tiles("colour TIFF of LZW tiles", 3, 8, 5, false, false);
  tiles("colour TIFF of JPEG tiles stored as YCbCr", 3, 8, 7, true, true);
  tiles("grey TIFF of JPEG tiles", 1, 8, 7, false, true);
  tiles("16-bit grey TIFF with alpha in LZW tiles", 2, 16, 5, false, false);
  lept("colour TIFF of JPEG strips written by libtiff", 32, 3, true, jpegTiff);
  lept("grey TIFF of JPEG strips written by libtiff", 8, 1, true, jpegTiff);
  pages.push_back({"progressive colour JPEG", testclaims::flatJpeg(32, W, H, true), false});
  pages.push_back({"progressive grey JPEG", testclaims::flatJpeg(8, W, H, true), false});
  pages.push_back({"colour JPEG", testclaims::flatJpeg(32, W, H, false), false});
  lept("grey PNG with alpha", 32, 4, false, [](l_uint8** d, size_t* n, PIX* p) {
    // Leptonica writes four samples; as grey with alpha the file is the
    // kind a grey scan with transparency is.
    PIX* grey = pixConvertRGBToLuminance(p);
    PIX* alpha = pixGetRGBComponent(p, L_ALPHA_CHANNEL);
    PIX* both = pixCreate(pixGetWidth(p), pixGetHeight(p), 32);
    pixSetRGBComponent(both, grey, COLOR_RED);
    pixSetRGBComponent(both, grey, COLOR_GREEN);
    pixSetRGBComponent(both, grey, COLOR_BLUE);
    pixSetRGBComponent(both, alpha, L_ALPHA_CHANNEL);
    pixSetSpp(both, 4);
    const int rc = pixWriteMemPng(d, n, both, 0.0f);
    pixDestroy(&grey);
    pixDestroy(&alpha);
    pixDestroy(&both);
    return rc;
  });
  lept("colour PNG", 32, 3, false, png);
  lept("grey PNG", 8, 1, false, png);
  lept("colour BMP from a file", 32, 3, true, bmp);
  lept("GIF from a file", 8, 1, true, gif);
  {
    // The library keeps every sub-block of an extension and every frame,
    // each in an allocation of its own: many times their bytes.
    QByteArray many = pages.back().bytes;
    many.chop(1);  // the trailer
    many += "\x21\xfe" + QByteArray("\x01x").repeated(300'000) + QByteArray(1, '\0');
    many += QByteArray("\x2c\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\x00", 15).repeated(20'000);
    pages.push_back(
        {"GIF from a file with 300,000 comment blocks and 20,000 more frames", many + ";", true});
  }
  {
    // A table of two colours, held as colour once the table goes.
    const testgif::Gif two{
        W, H, {qRgb(255, 0, 0), qRgb(0, 0, 255)}, {}, -1, {}, [](int x, int y) {
          return (x / 16 + y / 16) % 2;
        }};
    pages.push_back({"GIF of red and blue from a file", testgif::gifOf(two), true});
  }
  lept("PPM", 32, 3, false, pnm);
  lept("colour TIFF", 32, 3, false, tiff);
  lept("grey TIFF", 8, 1, false, tiff);
  lept("WebP from a file", 32, 3, true, lossy);
  lept("lossless WebP", 32, 3, false, lossless);
  pages.push_back({"Photoshop from a file",
                   testclaims::photoshopClaiming(W, H) + QByteArray(3 * W * H, 'a'), true});
  return pages;
}

// The test proper, in a child process: each page decodes under a memory
// limit just above what the header check counted for it, so nothing the
// decode holds at once was left out of the count.
TEST(DecodeMemory, DISABLED_TheCountedPeakHoldsForEveryFormat) {
#if defined(__SANITIZE_ADDRESS__) || defined(SORTAVO_SANITIZE)
  GTEST_SKIP() << "memory limits are not kept under the address sanitizer";
#endif
  // Freed memory goes back at once, so that the limit is counted from what
  // is in use: large blocks mapped on their own, the heap trimmed.
  mallopt(M_MMAP_THRESHOLD, 64 << 10);
  mallopt(M_TRIM_THRESHOLD, 128 << 10);
  const QString dir = testsupport::makeScratchDir();
  for (const Counted& c : countedPages()) {
    SCOPED_TRACE(c.name);
    malloc_trim(0);
    long long counted = 0;
    ASSERT_EQ(checkDecode(c.bytes, 0, c.asFile, counted), kImgOk);
    const QString path = c.asFile ? testpages::writeFile(dir + "/page", c.bytes) : QString();
    // The library's small tables and the allocator's own share.
    const qint64 slack = (4 << 20) + counted / 64;
    const DataLimit limit(counted + slack);
    if (!DataLimit::refuses(counted + slack + (64 << 20)))
      GTEST_SKIP() << "memory limits are not kept here";
    ImageBuffer loaded;
    EXPECT_EQ(c.asFile ? loadFile(path, 0, loaded) : loadMemory(c.bytes, 0, loaded), kImgOk)
        << "counted " << counted;
    EXPECT_EQ(loaded.size(), QSize(2400, 1600));
  }
}

TEST(DecodeMemory, TheCountedPeakHoldsForEveryFormat) {
  const testsupport::ChildResult child =
      testsupport::runChildTest("DecodeMemory.DISABLED_TheCountedPeakHoldsForEveryFormat", 120000);
  if (child.output.contains("[  SKIPPED ]")) GTEST_SKIP() << child.output.toStdString();
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
}

TEST(DecodeMemory, HostileClaimsAreRefusedBeforeTheirDecoders) {
  const testsupport::ChildResult child = testsupport::runChildTest(
      "DecodeMemory.DISABLED_HostileClaimsAreRefusedBeforeTheirDecoders", 120000);
  if (child.output.contains("[  SKIPPED ]")) GTEST_SKIP() << child.output.toStdString();
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
}

TEST(DecodeMemory, APageTooLongToStoreIsRefusedBeforeItsPixels) {
  const testsupport::ChildResult child = testsupport::runChildTest(
      "DecodeMemory.DISABLED_APageTooLongToStoreIsRefusedBeforeItsPixels", 120000);
  if (child.output.contains("[  SKIPPED ]")) GTEST_SKIP() << child.output.toStdString();
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
}

TEST(DecodeMemory, PixelsThatCannotBeHadAnswerNoMemory) {
  const testsupport::ChildResult child = testsupport::runChildTest(
      "DecodeMemory.DISABLED_PixelsThatCannotBeHadAnswerNoMemory", 120000);
  if (child.output.contains("[  SKIPPED ]")) GTEST_SKIP() << child.output.toStdString();
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
}

}  // namespace
