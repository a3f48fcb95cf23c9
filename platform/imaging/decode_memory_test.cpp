// A sound picture whose pixels cannot be had answers kImgErrNoMemory, as one
// too large to hold does, and not that its data is damaged; so does a JPEG
// whose bytes, kept to be stored as they are, cannot be had. Damaged files
// keep their answers under the same shortage, and a file's page too long to
// store is refused before any of its pixels are had.

#include <gtest/gtest.h>


#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/test_bmp_files.h"
#include "platform/imaging/test_pages.h"
#include "platform/imaging/test_size_claims.h"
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
