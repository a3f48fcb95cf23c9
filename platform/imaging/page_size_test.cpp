// A stored page's size read from its header: the size the load gives it, in
// every format the store or an import leaves, and the load's own answer for
// a header that cannot be read.

#include "platform/imaging/page_size.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <vector>

#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/test_pages.h"
#include "platform/imaging/test_tiff_files.h"

using namespace imaging;

namespace {

QByteArray stored(int bits, int format, int width, int height) {
  QByteArray out;
  EXPECT_EQ(saveMemory(testpages::page(bits, width, height, 100), format, 0, 0, out), kImgOk);
  return out;
}

testtiff::Page tiffPage(int width, int height, int orientation) {
  testtiff::Page p;
  p.width = width;
  p.height = height;
  p.orientation = orientation;
  p.sample = [](int x, int y, int s) { return testtiff::pattern(x, y, s, 8); };
  return p;
}

TEST(PageSize, IsTheSizeTheLoadGives) {
  const struct {
    const char* what;
    QByteArray bytes;
    QSize size;
  } cases[] = {
      {"G4 as stored", stored(1, kFormatTiffG4Store, 310, 420), {310, 420}},
      {"grey JPEG", stored(8, kFormatJpegStore, 301, 402), {301, 402}},
      {"colour JPEG", stored(24, kFormatJpegStore, 333, 222), {333, 222}},
      {"4-bit PNG", stored(4, kFormatPngStore, 120, 90), {120, 90}},
      {"GIF", testpages::flatLeptFile(70, 50, 8, 0x80, 1, pixWriteMemGif), {70, 50}},
      {"BMP", testpages::flatLeptFile(71, 49, 32, 0x20406000, 3, pixWriteMemBmp), {71, 49}},
      // The decoder turns a page whose orientation asks for a quarter turn.
      {"TIFF turned a quarter", testtiff::tiffOf({tiffPage(80, 30, 6)}), {30, 80}},
      {"TIFF of two pages: the first", testtiff::tiffOf({tiffPage(64, 40, 1), tiffPage(20, 90, 1)}),
       {64, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.bytes.isEmpty());
    ImageBuffer loaded;
    ASSERT_EQ(loadMemory(c.bytes, 0, loaded), kImgOk);
    ASSERT_EQ(QSize(loaded.width(), loaded.height()), c.size);
    QSize size;
    EXPECT_EQ(readPageSize(c.bytes, size), kImgOk);
    EXPECT_EQ(size, c.size);
  }
}

TEST(PageSize, AHeaderThatCannotBeReadAnswersAsTheLoadDoes) {
  const QByteArray jpeg = stored(24, kFormatJpegStore, 300, 200);
  QByteArray noSize = jpeg;
  // The frame's height and width, where the first frame marker names them.
  const qsizetype frame = noSize.indexOf(QByteArray("\xFF\xC0", 2));
  ASSERT_GT(frame, 0);
  for (int i = 5; i < 9; ++i) noSize[frame + i] = 0;
  QByteArray huge = stored(4, kFormatPngStore, 40, 30);
  // IHDR's width and height, 100,000 each: more pixels than a page may have.
  for (int at : {16, 20}) {
    huge[at] = 0;
    huge[at + 1] = char(0x01);
    huge[at + 2] = char(0x86);
    huge[at + 3] = char(0xA0);
  }
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"nothing", QByteArray()},
      {"no image", QByteArray(4000, 'x')},
      {"a JPEG cut in its header", jpeg.left(20)},
      {"a JPEG frame of no size", noSize},
      {"a PNG of too many pixels", huge},
      {"a TIFF cut before its directory", testtiff::tiffOf({tiffPage(64, 40, 1)}).left(64)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ImageBuffer loaded;
    const int load = loadMemory(c.bytes, 0, loaded);
    ASSERT_NE(load, kImgOk);
    QSize size(7, 9);
    EXPECT_EQ(readPageSize(c.bytes, size), load);
    EXPECT_EQ(size, QSize(7, 9));
  }
}

}  // namespace
