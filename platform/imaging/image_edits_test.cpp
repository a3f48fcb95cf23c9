// The edits on real pages: what each changes, that a region confines
// invert, despeckle and sharpen, and the geometry of rotate, trim, resize
// and combine.

#include "platform/imaging/image_edits.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/test_pages.h"

using namespace imaging;

namespace {

// Pixels that differ between two images of equal size, inside and outside
// a rectangle.
struct Difference {
  int inside = 0;
  int outside = 0;
};

Difference differences(const ImageBuffer& a, const ImageBuffer& b, const QRect& rect) {
  const QImage pa = a.toQImage().convertToFormat(QImage::Format_RGB32);
  const QImage pb = b.toQImage().convertToFormat(QImage::Format_RGB32);
  Difference d;
  for (int y = 0; y < pa.height(); ++y) {
    for (int x = 0; x < pa.width(); ++x) {
      if (pa.pixel(x, y) == pb.pixel(x, y)) continue;
      (rect.contains(x, y) ? d.inside : d.outside) += 1;
    }
  }
  return d;
}

// A page with dust: isolated one- and two-pixel specks over the text.
ImageBuffer dustyPage(int bits) {
  QImage page = testpages::textPage();
  QPainter painter(&page);
  for (int i = 0; i < 400; ++i) {
    const int x = 20 + (i * 37) % 800;
    const int y = 1050 - (i * 53) % 120;  // below the text
    painter.fillRect(x, y, 1 + i % 2, 1 + i % 2, Qt::black);
  }
  painter.end();
  switch (bits) {
    case 1:
      return ImageBuffer::fromQImage(
          page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither));
    case 8:
      return ImageBuffer::fromQImage(page.convertToFormat(QImage::Format_Grayscale8));
    default:
      return ImageBuffer::fromQImage(page);
  }
}

const QRect kDustBand(0, 930, 850, 170);  // where the specks are
const QRect kRegion(100, 800, 300, 200);  // text and dust

using RegionEdit = int (*)(ImageBuffer&, const Region&);
int sharpen500(ImageBuffer& image, const Region& region) {
  return sharpenImage(image, 500, region);
}

struct RegionCase {
  const char* name;
  RegionEdit edit;
  int bits;
  bool changes;  // whether the edit changes this kind of page at all
};

const RegionCase kRegionCases[] = {
    {"invert", invertImage, 1, true},       {"invert", invertImage, 8, true},
    {"invert", invertImage, 24, true},      {"despeckle", despeckleImage, 1, true},
    {"despeckle", despeckleImage, 8, true}, {"despeckle", despeckleImage, 24, true},
    {"sharpen", sharpen500, 8, true},       {"sharpen", sharpen500, 24, true},
    {"sharpen", sharpen500, 1, false},
};

TEST(ImageEdits, RegionConfinesInvertDespeckleAndSharpen) {
  for (const RegionCase& c : kRegionCases) {
    SCOPED_TRACE(testing::Message() << c.name << " at " << c.bits << " bits");
    const ImageBuffer original = dustyPage(c.bits);

    ImageBuffer whole = original;
    ASSERT_EQ(c.edit(whole, std::nullopt), kImgOk);
    const Difference everywhere = differences(original, whole, kRegion);
    EXPECT_EQ(everywhere.inside > 0, c.changes);
    EXPECT_EQ(everywhere.outside > 0, c.changes);

    ImageBuffer confined = original;
    ASSERT_EQ(c.edit(confined, kRegion), kImgOk);
    const Difference inRegion = differences(original, confined, kRegion);
    EXPECT_EQ(inRegion.inside > 0, c.changes);
    EXPECT_EQ(inRegion.outside, 0);
    // Inside the region the result is the whole-page result.
    EXPECT_EQ(differences(whole, confined, kRegion).inside, 0);
  }
}

TEST(ImageEdits, InvertTwiceGivesThePageBack) {
  for (int bits : {1, 4, 8, 24}) {
    const ImageBuffer original = testpages::page(bits);
    ImageBuffer image = original;
    ASSERT_EQ(invertImage(image, std::nullopt), kImgOk);
    EXPECT_EQ(testpages::greyAt(image, 100, 100), 255) << bits;  // the black box
    EXPECT_EQ(image.bitsPerPixel(), bits);
    ASSERT_EQ(invertImage(image, std::nullopt), kImgOk);
    EXPECT_TRUE(image.samePixels(original)) << bits;
  }
}

TEST(ImageEdits, DespeckleRemovesDustButKeepsText) {
  for (int bits : {1, 8}) {
    SCOPED_TRACE(bits);
    ImageBuffer original = dustyPage(bits);
    original.setResolution(300, 300);
    ImageBuffer image = original;
    ASSERT_EQ(despeckleImage(image, std::nullopt), kImgOk);
    EXPECT_GT(testpages::darkPixels(original, kDustBand), 300);
    EXPECT_EQ(testpages::darkPixels(image, kDustBand), 0);
    // Text lines keep nearly all of their ink.
    const QRect text(60, 180, 700, 700);
    EXPECT_GT(testpages::darkPixels(image, text), testpages::darkPixels(original, text) * 8 / 10);
  }
  // At 100 dpi a 2 x 2 dot is the size of a full stop and stays; single
  // pixels still go.
  ImageBuffer coarse = dustyPage(1);
  coarse.setResolution(100, 100);
  ASSERT_EQ(despeckleImage(coarse, std::nullopt), kImgOk);
  EXPECT_EQ(testpages::darkPixels(coarse, kDustBand), 200 * 4);
}

TEST(ImageEdits, SharpenRaisesEdgeContrast) {
  // A soft edge from grey 60 to grey 200 over x = 98..102 overshoots on
  // both sides once sharpened; flat parts stay as they are.
  QImage soft(200, 60, QImage::Format_Grayscale8);
  for (int y = 0; y < soft.height(); ++y) {
    uchar* line = soft.scanLine(y);
    for (int x = 0; x < soft.width(); ++x) line[x] = uchar(std::clamp(60 + (x - 98) * 35, 60, 200));
  }
  ImageBuffer image = ImageBuffer::fromQImage(soft);
  image.setResolution(300, 300);
  ASSERT_EQ(sharpenImage(image, 500, std::nullopt), kImgOk);
  EXPECT_LT(testpages::greyAt(image, 97, 30), 60);
  EXPECT_GT(testpages::greyAt(image, 103, 30), 200);
  EXPECT_EQ(testpages::greyAt(image, 20, 30), 60);
  EXPECT_EQ(testpages::greyAt(image, 180, 30), 200);
  EXPECT_EQ(sharpenImage(image, 1001, std::nullopt), kImgErrInvParameter);
  EXPECT_EQ(sharpenImage(image, -1, std::nullopt), kImgErrInvParameter);
}

TEST(ImageEdits, RotateTurnsQuarterTurnsWithTheResolution) {
  ImageBuffer image = testpages::page(1);
  image.setResolution(204, 98);
  const ImageBuffer original = image;
  ASSERT_EQ(rotateImage(image, 90), kImgOk);
  EXPECT_EQ(image.width(), 1100);
  EXPECT_EQ(image.height(), 850);
  EXPECT_EQ(image.xResolution(), 98);
  EXPECT_EQ(image.yResolution(), 204);
  // Clockwise: the black box near the top-left corner moves to the top-right.
  EXPECT_EQ(testpages::greyAt(image, 1100 - 1 - 100, 100), 0);
  EXPECT_EQ(testpages::greyAt(image, 100, 100), 255);
  ASSERT_EQ(rotateImage(image, -90), kImgOk);
  EXPECT_TRUE(image.samePixels(original));
  ASSERT_EQ(rotateImage(image, 360), kImgOk);
  EXPECT_TRUE(image.samePixels(original));
  EXPECT_EQ(rotateImage(image, 45), kImgErrInvParameter);
}

TEST(ImageEdits, TrimCutsToTheRectangleClippedToTheImage) {
  const ImageBuffer original = testpages::page(8);
  const struct {
    QRect rect;
    QSize size;
    int error;
  } cases[] = {
      {QRect(50, 40, 200, 100), QSize(200, 100), kImgOk},
      {QRect(800, 1000, 200, 300), QSize(50, 100), kImgOk},         // clipped at the corner
      {QRect(-10, -10, 30, 20), QSize(20, 10), kImgOk},             // clipped at the origin
      {QRect(900, 10, 20, 20), QSize(850, 1100), kImgErrInvRange},  // outside: unchanged
  };
  for (const auto& c : cases) {
    ImageBuffer image = original;
    EXPECT_EQ(trimImage(image, c.rect), c.error);
    EXPECT_EQ(image.size(), c.size);
  }
  ImageBuffer cut = original;
  ASSERT_EQ(trimImage(cut, QRect(50, 40, 200, 100)), kImgOk);
  EXPECT_EQ(testpages::greyAt(cut, 10, 20), 0);   // (60, 60): the black box's corner
  EXPECT_EQ(testpages::greyAt(cut, 9, 19), 255);  // (59, 59): just outside it
  EXPECT_EQ(cut.xResolution(), 100);
}

TEST(ImageEdits, ResizeScalesToTheExactSize) {
  // A low-resolution fax page made square again: twice its height.
  ImageBuffer fax = testpages::page(1, 850, 550, 100);
  fax.setResolution(200, 100);
  ASSERT_EQ(resizeImage(fax, 850, 1100, 2), kImgOk);
  EXPECT_EQ(fax.size(), QSize(850, 1100));
  EXPECT_EQ(fax.bitsPerPixel(), 1);
  EXPECT_EQ(fax.yResolution(), 200);
  EXPECT_EQ(fax.xResolution(), 200);

  for (int flags : {0, 3}) {
    ImageBuffer colour = testpages::page(24);
    ASSERT_EQ(resizeImage(colour, 425, 550, flags), kImgOk);
    EXPECT_EQ(colour.size(), QSize(425, 550));
    EXPECT_EQ(colour.xResolution(), 50);
    EXPECT_EQ(testpages::greyAt(colour, 50, 50), 0);  // the box, halved
  }
  ImageBuffer image = testpages::page(8);
  EXPECT_EQ(resizeImage(image, 0, 10, 2), kImgErrInvParameter);
  EXPECT_EQ(resizeImage(image, 100000, 100000, 2), kImgErrInvalidImageDims);
  EXPECT_EQ(image.size(), QSize(850, 1100));
}

TEST(ImageEdits, ReduceColoursToBlackAndWhite) {
  for (int bits : {24, 8, 4, 1}) {
    ImageBuffer image = testpages::page(bits);
    ASSERT_EQ(reduceColours(image, 1, 0), kImgOk);
    EXPECT_EQ(image.bitsPerPixel(), 1);
    if (bits == 1) {
      EXPECT_TRUE(image.samePixels(testpages::page(1)));
    }
    EXPECT_EQ(testpages::greyAt(image, 100, 100), 0);
    EXPECT_EQ(testpages::greyAt(image, 20, 20), 255);
  }
  ImageBuffer image = testpages::page(24);
  EXPECT_EQ(reduceColours(image, 1, 7), kImgErrInvParameter);
  EXPECT_EQ(reduceColours(image, 2, 0), kImgErrBitsPerPixel);
  EXPECT_EQ(image.bitsPerPixel(), 24);
}

TEST(ImageEdits, CreateAndFill) {
  for (int bits : {1, 4, 8, 24}) {
    ImageBuffer image;
    ASSERT_EQ(createImage(image, 30, 20, bits), kImgOk);
    EXPECT_EQ(image.bitsPerPixel(), bits);
    EXPECT_EQ(testpages::greyAt(image, 5, 5), 255) << "a new image is white";
    ASSERT_EQ(fillImage(image, qRgb(0, 0, 0)), kImgOk);
    EXPECT_EQ(testpages::greyAt(image, 29, 19), 0);
    ASSERT_EQ(fillImage(image, qRgb(255, 255, 255)), kImgOk);
    EXPECT_EQ(testpages::greyAt(image, 0, 0), 255);
  }
  ImageBuffer image;
  EXPECT_EQ(createImage(image, 10, 10, 3), kImgErrBitsPerPixel);
  EXPECT_EQ(createImage(image, 200000, 10, 8), kImgErrInvalidImageDims);
  EXPECT_TRUE(image.isNull());
}

TEST(ImageEdits, CombineCopiesTheSourceRectangleOverTheDestination) {
  const ImageBuffer colourPage = testpages::page(24);
  const QRect box = testpages::kBlackBox;  // 60, 60, 120 x 80
  const struct {
    int canvasBits;
    QRectF source;
    QRectF dest;
    QRect expectBlack;  // where the box lands on the canvas
  } cases[] = {
      // The region print: the box at the top-left corner of a white page.
      {1, QRectF(box), QRectF(QPointF(0, 0), QSizeF(box.size())), QRect(0, 0, 120, 80)},
      {24, QRectF(box), QRectF(10, 20, 120, 80), QRect(10, 20, 120, 80)},
      {8, QRectF(box), QRectF(0, 0, 60, 40), QRect(0, 0, 60, 40)},  // scaled to half
      // A source rectangle running off the page copies what is on it.
      {8, QRectF(-40, 60, 160, 80), QRectF(0, 0, 160, 80), QRect(100, 0, 60, 80)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.canvasBits << " bits");
    ImageBuffer canvas;
    ASSERT_EQ(createImage(canvas, 400, 300, c.canvasBits), kImgOk);
    ASSERT_EQ(combineImages(canvas, c.dest, colourPage, c.source, kCombineCopy), kImgOk);
    EXPECT_EQ(canvas.bitsPerPixel(), c.canvasBits);
    EXPECT_EQ(testpages::darkPixels(canvas, c.expectBlack),
              c.expectBlack.width() * c.expectBlack.height());
    EXPECT_EQ(testpages::darkPixels(canvas, QRect(0, 0, 400, 300)),
              c.expectBlack.width() * c.expectBlack.height());
  }
  ImageBuffer canvas;
  ASSERT_EQ(createImage(canvas, 40, 30, 8), kImgOk);
  EXPECT_EQ(combineImages(canvas, QRectF(0, 0, 10, 10), colourPage, QRectF(0, 0, 10, 10), 2001),
            kImgErrNotSupported);
  EXPECT_EQ(
      combineImages(canvas, QRectF(0, 0, 10, 10), colourPage, QRectF(900, 0, 10, 10), kCombineCopy),
      kImgErrInvRange);
  EXPECT_EQ(combineImages(canvas, QRectF(0, 0, 10, 10), ImageBuffer(), QRectF(0, 0, 10, 10),
                          kCombineCopy),
            kImgErrNoBitmap);
}

}  // namespace
