/*
 * Checks the viewer's arithmetic and the item kinds of list keys with plain numbers, without a
 * window or a database. The layout tests fill a ZoomLayoutIn and compare the whole result, while
 * the strip tests use pages of 100 pixels, which the 8 pixel gap spaces 108 apart. Where a
 * function may hand back its previous value, the tests pass a number that the calculation would
 * not give, so a kept value can be told from a computed one.
 */
#include "viewer/viewer_math.h"

#include <gtest/gtest.h>

#include "viewer/item_kind.h"

namespace viewer {
namespace {

TEST(ViewerMath, ZoomBoxTextIsReadAndWritten) {
  // "62.5 %" and "63.5" show halves going to the even neighbour. "99999999" is a valid number and
  // saturates, while "1e400" does not fit a double and counts as no number.
  const struct {
    const char* text;
    std::optional<int> percent;
  } cases[] = {
      {"150 %", 150}, {"150%", 150},       {" 7 5 ", 75},         {"62.5 %", 62},
      {"63.5", 64},   {"", std::nullopt},  {"abc", std::nullopt}, {"%", std::nullopt},
      {"-5", -5},     {"99999999", 32767}, {"-99999999", -32768}, {"1e400", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(zoomPercentFromText(QString::fromUtf8(c.text)), c.percent);
  }
  EXPECT_EQ(zoomText(62.5), "62 %");
  EXPECT_EQ(zoomText(63.5), "64 %");
  EXPECT_EQ(zoomText(100), "100 %");
}

TEST(ViewerMath, PageNumberOfAKey) {
  // Built from a QChar because a NUL inside a C string literal would end the text there.
  const QString nul(QChar(0));
  const struct {
    QString key;
    long long page;
  } cases[] = {
      {"MK12" + nul + "3", 3},
      {"MK12", 1},
      {"MK12" + nul, 1},
      {"MK12" + nul + "x", 1},
      {"PK1" + nul + "2" + nul + "7", 7},
      {"", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(GetPageNumber(c.key), c.page) << c.key.toStdString();
}

TEST(ViewerMath, ItemKindsByPrefix) {
  EXPECT_EQ(itemKindOfKey("FK1"), ItemKind::Folder);
  EXPECT_EQ(itemKindOfKey("PK1"), ItemKind::Picture);
  EXPECT_EQ(itemKindOfKey("MK1"), ItemKind::Multipage);
  // Six different prefixes share one kind.
  for (const char* k : {"DY1", "RY1", "TY1", "HY1", "PY1", "UK1"})
    EXPECT_EQ(itemKindOfKey(k), ItemKind::StoredFile) << k;
  EXPECT_EQ(itemKindOfKey("XX1"), ItemKind::Unknown);
}

TEST(ViewerMath, PercentageLayoutBoundsAndBars) {
  ZoomLayoutIn in;
  in.mode = kPercent;
  in.docWidth = 1000;
  in.docHeight = 2000;
  in.pageCount = 1;
  in.containerWidth = 800;
  in.containerHeight = 600;
  in.vScrollWidth = 17;
  in.hScrollHeight = 15;
  const struct {
    int percent;
    double zoom;
    long long vw, vh;
    int hBar, vBar;
  } cases[] = {
      {100, 100, 1000, 2000, 15, 17},  // larger both ways: both bars
      {20, 20, 200, 400, 0, 0},        // fits: none
      {5, 10, 100, 200, 0, 0},         // below the bound: 10
      {-5, 10, 100, 200, 0, 0},
      {700, 500, 5000, 10000, 15, 17},  // above: 500
      {32767, 500, 5000, 10000, 15, 17},
      {39, 39, 390, 780, 0, 17},  // taller only: the vertical bar
  };
  // At 39 % the page is 390 x 780: the strip of 788 exceeds 600 and needs the 17 pixel bar, but
  // 390 + 17 still fits into 800, so no horizontal bar follows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    in.percent = c.percent;
    const ZoomLayout out = computeZoomLayout(in);
    EXPECT_EQ(out.zoom, c.zoom);
    EXPECT_EQ(out.viewWidth, c.vw);
    EXPECT_EQ(out.viewHeight, c.vh);
    EXPECT_EQ(out.hBar, c.hBar);
    EXPECT_EQ(out.vBar, c.vBar);
    EXPECT_EQ(out.viewPortWidth, 800 - c.vBar + 2);
    EXPECT_EQ(out.viewPortHeight, 600 - c.hBar + 2);
  }
  // The second pass: a vertical bar that takes the width the page needed.
  in.percent = 100;
  // The first pass finds 790 below 800 and shows no horizontal bar; the strip of 2008 then brings
  // the vertical one, and in the second pass 790 + 17 = 807 no longer fits.
  in.docWidth = 790;
  in.docHeight = 2000;
  EXPECT_EQ(computeZoomLayout(in).hBar, 15);
}

TEST(ViewerMath, FitLayouts) {
  ZoomLayoutIn in;
  in.docWidth = 1000;
  in.docHeight = 2000;
  in.containerWidth = 800;
  in.containerHeight = 600;
  in.vScrollWidth = 17;
  in.hScrollHeight = 15;
  // The viewport's width before the layout; only the fit-width trial reads it.
  in.viewPortWidth = 802;

  in.mode = kFitPage;
  in.pageCount = 1;
  ZoomLayout out = computeZoomLayout(in);
  EXPECT_EQ(out.vBar, 0);
  EXPECT_EQ(out.hBar, 0);
  EXPECT_EQ(out.viewPortWidth, 802);
  EXPECT_EQ(out.viewPortHeight, 600);
  // The width alone would allow 796 / 1000, or 79.6 %.
  EXPECT_DOUBLE_EQ(out.zoom, 594.0 / 2000 * 100);  // the height limits
  EXPECT_EQ(out.viewHeight, 594);
  EXPECT_EQ(out.viewWidth, 297);

  in.pageCount = 3;
  out = computeZoomLayout(in);
  EXPECT_EQ(out.vBar, 17);
  EXPECT_EQ(out.viewPortWidth, 800 - 17 + 2);

  in.mode = kFitWidth;
  in.pageCount = 1;
  // The trial zoom of 80.2 % makes the page about 80 pixels high, far below 600.
  in.docHeight = 100;  // short: no vertical bar
  out = computeZoomLayout(in);
  EXPECT_EQ(out.vBar, 0);
  EXPECT_EQ(out.viewPortWidth, 802);
  EXPECT_EQ(out.viewWidth, 796);
  EXPECT_DOUBLE_EQ(out.zoom, 79.6);
  EXPECT_EQ(out.viewHeight, 80);  // 79.6 rounded
  in.docHeight = 2000;
  // Now the trial height is 1604, so the bar appears and narrows the page from 796 to 779.
  out = computeZoomLayout(in);
  EXPECT_EQ(out.vBar, 17);
  EXPECT_EQ(out.viewWidth, 800 - 17 + 2 - 6);
  EXPECT_EQ(out.hBar, 0);
}

TEST(ViewerMath, FitWithoutADocumentSizeKeepsTheOldZoom) {
  for (int mode : {int(kFitPage), int(kFitWidth)}) {
    for (long long w : {0LL, -5LL, 100LL}) {
      // Packs both loop values into one label: fit width with a document width of -5 shows as
      // 4995.
      SCOPED_TRACE(mode * 1000 + w);
      ZoomLayoutIn in;
      in.mode = mode;
      in.docWidth = w;
      // Each case has exactly one side that is not positive, so either side alone must stop the
      // calculation.
      in.docHeight = w == 100 ? 0 : 100;
      in.pageCount = 2;
      in.containerWidth = 800;
      in.containerHeight = 600;
      in.oldZoom = 42;
      in.oldViewWidth = 11;
      in.oldViewHeight = 22;
      const ZoomLayout out = computeZoomLayout(in);
      EXPECT_EQ(out.zoom, 42);
      EXPECT_EQ(out.viewWidth, 11);
      EXPECT_EQ(out.viewHeight, 22);
    }
  }
  // A container smaller than the margins gives no zoom of 0 or below.
  ZoomLayoutIn tiny;
  // The viewport becomes 4 x 2, and taking 6 off each side leaves -2 and -4, so the smaller zoom
  // is -4 % and the old 42 stays.
  tiny.mode = kFitPage;
  tiny.docWidth = tiny.docHeight = 100;
  tiny.pageCount = 1;
  tiny.containerWidth = tiny.containerHeight = 2;
  tiny.oldZoom = 42;
  EXPECT_EQ(computeZoomLayout(tiny).zoom, 42);
}

TEST(ViewerMath, StripScrollValues) {
  // Pages of 100 pixels, viewport 250: range = 3 x 108 - 250 - 2.
  EXPECT_EQ(stripRange(100, 3, 250), 72);
  // The previous offset 5 must not come back while the bar has a maximum.
  EXPECT_EQ(scrollOffset(0, kScrollMax, 72, 5), 0);
  EXPECT_EQ(scrollOffset(kScrollMax, kScrollMax, 72, 5), 72);
  EXPECT_EQ(scrollOffset(kScrollMax / 2, kScrollMax, 72, 5), 36);
  EXPECT_EQ(scrollOffset(100, 0, 72, 5), 5);                   // no maximum: kept
  EXPECT_EQ(scrollOffset(kScrollMax, kScrollMax, -50, 5), 0);  // the strip fits
  // Large changes: the share of the strip shown, never beyond the bar.
  EXPECT_EQ(largeChangeFor(250, 322, 9), 25440);
  // 250 / 100 of 32767 would be 81917.5, so the clamp decides.
  EXPECT_EQ(largeChangeFor(250, 100, 9), kScrollMax + 1);  // shorter than the view
  EXPECT_EQ(largeChangeFor(250, 0, 9), 9);
  EXPECT_EQ(largeChangeFor(250, -30, 9), 9);
  EXPECT_EQ(smallChangeFor(25440), 2544);
  // A tenth of 3 rounds to 0, which the lower bound lifts to 1.
  EXPECT_EQ(smallChangeFor(3), 1);
  EXPECT_EQ(halfView(250, 100), 50);
  // The viewport is the smaller of the two here, so its half counts instead of the page's.
  EXPECT_EQ(halfView(80, 100), 40);
  EXPECT_EQ(halfView(81, 100), 40);  // 40.5 to even
}

TEST(ViewerMath, CurrentPageLine) {
  const StripPage p1 = stripPage(1, 100);
  const StripPage p2 = stripPage(2, 100);
  EXPECT_EQ(p2.top, 108);
  EXPECT_EQ(p2.bottom, 208);
  // The line at offset + 50.
  EXPECT_TRUE(pageCrossesLine(p1, 0, 50));
  EXPECT_FALSE(pageCrossesLine(p2, 0, 50));
  // Page 1 ends at 100 and page 2 starts at 108.
  EXPECT_FALSE(pageCrossesLine(p1, 53, 50));  // 103 lies in the gap: neither
  EXPECT_FALSE(pageCrossesLine(p2, 53, 50));
  EXPECT_TRUE(pageCrossesLine(p2, 60, 50));
  // Page 2 starts at 108: a viewport ending exactly there touches it, one pixel less does not.
  EXPECT_TRUE(pageInView(p2, 0, 108));
  EXPECT_FALSE(pageInView(p2, 0, 107));
  // Page 1 ends at 100, one pixel above the offset.
  EXPECT_FALSE(pageInView(p1, 101, 300));
}

TEST(ViewerMath, PlacementOfPagesAndOfTheSinglePage) {
  const StripPage p2 = stripPage(2, 100);
  EXPECT_EQ(pageControlTop(p2, true, 30, 72), 78);
  EXPECT_EQ(pageControlTop(p2, false, 0, -100), 158);  // centred: top - range / 2
  // (500 - 300) / 2 less the border term 3 gives 97.
  EXPECT_EQ(pageControlLeft(false, 0, 0, 500, 300, 7), 97);
  // At the bar's end the whole distance counts: 500 - 900 - 2 = -402.
  EXPECT_EQ(pageControlLeft(true, kScrollMax, kScrollMax, 500, 900, 7), -402);
  // The bar is visible but has no maximum, so the previous 7 is kept.
  EXPECT_EQ(pageControlLeft(true, 5, 0, 500, 900, 7), 7);
  EXPECT_EQ(singleTop(false, 0, 0, 600, 400, 9), 97);
  EXPECT_EQ(singleTop(true, kScrollMax, kScrollMax, 600, 1000, 9), -406);
  EXPECT_EQ(singleTop(true, 3, 0, 600, 1000, 9), 9);
  EXPECT_EQ(singleLeft(false, 0, 0, 800, 400, 9), 197);
  // 1000 - 800 plus the border term 6 gives 206, to the left.
  EXPECT_EQ(singleLeft(true, kScrollMax, kScrollMax, 800, 1000, 9), -206);
}

TEST(ViewerMath, CacheDistanceAndJumps) {
  // The limit is 40 - 20 = 20: page 19 lies beyond it, page 20 is just kept.
  EXPECT_TRUE(beyondCache(19, 40, 20, true));
  EXPECT_FALSE(beyondCache(20, 40, 20, true));
  EXPECT_FALSE(beyondCache(61, 40, 20, true));  // ahead of a downward scroll: kept
  // Scrolling up turns the test round: the limit is 40 + 20 = 60, so page 61 goes.
  EXPECT_TRUE(beyondCache(61, 40, 20, false));
  EXPECT_FALSE(beyondCache(1, 40, 2147483647LL, true));  // huge: no overflow
  // Jump: page 3 of 10 pages of 100, viewport 250.
  EXPECT_EQ(jumpValue(3, 100, 10, 250, kScrollMax, 4), roundEven(216.0 / 830.0 * kScrollMax));
  // 9 x 108 = 972 exceeds the span of 830, so the value would pass the bar's end.
  EXPECT_EQ(jumpValue(10, 100, 10, 250, kScrollMax, 4), kScrollMax);  // clamped
  // Two pages take 216 of 500 pixels, which makes the span negative and keeps the previous 4.
  EXPECT_EQ(jumpValue(2, 100, 2, 500, kScrollMax, 4), 4);             // the strip fits
}

}  // namespace
}  // namespace viewer
