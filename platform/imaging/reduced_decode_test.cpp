// A JPEG page loaded for a fitted view: decoded reduced for showing, it shows
// what the full decode shows at the fitted size, reports the full page's
// size, depth and resolution, and gives the full pixels to whatever reads
// them (edits, saves, a larger view).

#include <gtest/gtest.h>

#include <QImage>

#include "platform/imaging/display_image.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_edits.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/test_pages.h"

using namespace imaging;

namespace {

// An A4 page at 300 dpi as the store keeps it.
QByteArray storedJpeg(int bits) {
  const ImageBuffer page = testpages::page(bits, 2481, 3507, 300);
  QByteArray bytes;
  EXPECT_EQ(saveMemory(page, kFormatJpegStore, 0, 0, bytes), kImgOk);
  return bytes;
}

QSize fitted(QSize page, QSize box) { return page.scaled(box, Qt::KeepAspectRatio); }

TEST(ReducedDecode, ReductionIsTheLargestThatCoversTheFittedSize) {
  struct Case {
    int width, height;
    QSize fit;
    int reduction;
  };
  const Case cases[] = {
      {2481, 3507, QSize(1000, 800), 4},  // fitted 566 x 800: 621 x 877 covers it
      {2481, 3507, QSize(300, 300), 8},   // never past 8
      {2481, 3507, QSize(2000, 2000), 1},  // fitted 1415 x 2000: halving falls short
      {2481, 3507, QSize(1000, 0), 2},     // fitted to the width: 1000 wide
      {800, 600, QSize(1000, 800), 1},     // enlarged
      {2481, 3507, QSize(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1x%2 in %3x%4")
                     .arg(c.width)
                     .arg(c.height)
                     .arg(c.fit.width())
                     .arg(c.fit.height())
                     .toStdString());
    const int r = reductionToFit(c.width, c.height, c.fit);
    EXPECT_EQ(r, c.reduction);
    if (r > 1 && c.fit.width() > 0 && c.fit.height() > 0) {
      const QSize shown = fitted(QSize(c.width, c.height), c.fit);
      EXPECT_GE((c.width + r - 1) / r, shown.width());
      EXPECT_GE((c.height + r - 1) / r, shown.height());
    }
  }
}

TEST(ReducedDecode, ShowsTheSamePageAsTheFullDecode) {
  for (int bits : {8, 24}) {
    SCOPED_TRACE(bits);
    const QByteArray bytes = storedJpeg(bits);
    ImageBuffer full;
    ASSERT_EQ(loadMemory(bytes, 0, full), kImgOk);
    ImageBuffer reduced;
    const QSize box(1000, 800);
    ASSERT_EQ(loadMemory(bytes, 0, reduced, box), kImgOk);

    EXPECT_EQ(reduced.size(), full.size());
    EXPECT_EQ(reduced.bitsPerPixel(), full.bitsPerPixel());
    EXPECT_EQ(reduced.isGreyscale(), full.isGreyscale());
    EXPECT_EQ(reduced.hasPalette(), full.hasPalette());
    EXPECT_EQ(reduced.xResolution(), full.xResolution());
    EXPECT_EQ(reduced.yResolution(), full.yResolution());

    const QSize shown = fitted(full.size(), box);
    const QImage fromReduced = reducedPicture(reduced, shown);
    const QImage fromFull = reducedPicture(full, shown);
    ASSERT_EQ(fromReduced.size(), shown);
    // They differ only where the resampling treats text edges differently:
    // less than the same picture moved by two pixels does.
    const double difference = testpages::meanGreyDifference(fromReduced, fromFull);
    const QImage moved = fromFull.copy(QRect(QPoint(2, 0), shown));
    const double movedDifference = testpages::meanGreyDifference(moved, fromFull);
    EXPECT_LT(difference, 6.0);
    EXPECT_LT(difference, movedDifference / 2);
    // Still the page: its black box stays black, the paper white.
    const double scale = double(shown.width()) / full.width() * 2481.0 / 850.0;
    const QPoint box1 = (QPointF(testpages::kBlackBox.center()) * scale).toPoint();
    EXPECT_LT(qGray(fromReduced.pixel(box1)), 60);
    EXPECT_GT(qGray(fromReduced.pixel(shown.width() - 5, shown.height() - 5)), 200);

    // Whatever reads the pixels gets the full page.
    EXPECT_TRUE(reduced.samePixels(full));
    EXPECT_EQ(reduced.toQImage().size(), full.size());
  }
}

TEST(ReducedDecode, OtherPagesAndNoBoxDecodeInFull) {
  const ImageBuffer page = testpages::page(1, 2481, 3507, 300);
  QByteArray g4;
  ASSERT_EQ(saveMemory(page, kFormatTiffG4Store, 0, 0, g4), kImgOk);
  ImageBuffer loaded;
  ASSERT_EQ(loadMemory(g4, 0, loaded, QSize(1000, 800)), kImgOk);
  EXPECT_TRUE(loaded.samePixels(page));

  // Broken bytes answer as the full decode does.
  const QByteArray cut = storedJpeg(24).left(300);
  ImageBuffer a, b;
  EXPECT_EQ(loadMemory(cut, 0, a, QSize(1000, 800)), loadMemory(cut, 0, b));
  EXPECT_NE(loadMemory(cut, 0, a, QSize(1000, 800)), kImgOk);
  EXPECT_TRUE(a.isNull());
}

TEST(ReducedDecode, EditsAndSavesWorkOnTheFullPage) {
  const QByteArray bytes = storedJpeg(24);
  ImageHolder fitted;
  fitted.setImgLoadFit(QSize(1000, 800));
  ASSERT_EQ(fitted.ImgLoadMemory(bytes), kImgOk);
  ImageHolder plain;
  ASSERT_EQ(plain.ImgLoadMemory(bytes), kImgOk);
  EXPECT_FALSE(fitted.ImgChanged());
  ASSERT_EQ(fitted.ImgRotate(90), kImgOk);
  ASSERT_EQ(plain.ImgRotate(90), kImgOk);
  EXPECT_EQ(fitted.ImgWidth(), 3507);
  EXPECT_TRUE(fitted.image().samePixels(plain.image()));
  // Shown after the edit: the turned page, not the reduced picture of before.
  const QSize shown(283, 200);
  EXPECT_LT(testpages::meanGreyDifference(reducedPicture(fitted.image(), shown),
                                          reducedPicture(plain.image(), shown)),
            0.01);

  ImageHolder again;
  again.setImgLoadFit(QSize(1000, 800));
  ASSERT_EQ(again.ImgLoadMemory(bytes), kImgOk);
  QByteArray savedFitted, savedPlain;
  ImageHolder plain2;
  ASSERT_EQ(plain2.ImgLoadMemory(bytes), kImgOk);
  ASSERT_EQ(again.ImgSaveMemory(savedFitted, kFormatPngStore, 0, 0), kImgOk);
  ASSERT_EQ(plain2.ImgSaveMemory(savedPlain, kFormatPngStore, 0, 0), kImgOk);
  EXPECT_EQ(savedFitted, savedPlain);
}

}  // namespace
