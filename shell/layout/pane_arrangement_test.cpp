/*
 * Checks the pane arithmetic in exact twips, without opening a window. The layout tests begin with
 * a default PaneRects, the designed window, and take their measures from AtDpi: 96 dpi gives 15
 * twips per pixel and a frame of 60, 144 dpi gives 10 and 40. ArrangePanes changes the rectangles
 * in place, so the drag tests arrange first and then read the grips from the same PaneRects. The
 * last test is separate and compares each field of the plan that PlanShowControls returns.
 */
#include "shell/layout/pane_arrangement.h"

#include <gtest/gtest.h>

#include "shell/layout/show_controls.h"

namespace shell {
namespace {

struct ArrangeCase {
  double dpi;
  double outerWidth;
  // Expected places after Form_Resize's arrangement of the designed window.
  TwipRect imgSplitterV, picContainer, tvFolders, tsListView, imgSplitterH, lvFolders, txtNoResult;
  double tabWidth;
  // The first status panel takes what the two fixed panels leave of the outer width: 11100 - 2 *
  // 2500 = 6100, and 11000 gives 6000.
  double panel1;
};

TEST(ArrangePanes, PlacesTheDesignedWindowAtEachResolution) {
  const ArrangeCase cases[] = {
      {96,
       11100,
       {3120, 480, 180, 6075},
       {3240, 480, 7710, 6075},
       {0, 480, 3120, 3300},
       {0, 6270, 3121, 285},
       {0, 3720, 3120, 180},
       {0, 3840, 3120, 2430},
       {180, 4590, 2760, 405},
       1156,
       6100},
      {144,
       11000,
       {3120, 480, 120, 6075},
       {3200, 480, 7750, 6075},
       {0, 480, 3120, 3280},
       {0, 6270, 3121, 285},
       {0, 3720, 3120, 120},
       {0, 3800, 3120, 2470},
       {120, 4550, 2880, 405},
       1156,
       6000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    PaneRects r;
    const PaneMetrics m = PaneMetrics::AtDpi(c.dpi, c.dpi, 10950, 6810, c.outerWidth);
    // The split positions are one frame past the grips' designed places: at 96 dpi x = 3120 + 60 =
    // 3180 and y = 3720 + 60 = 3780. The viewer then starts at x + 60 = 3240, the tree is 3780 -
    // 480 = 3300 high and the list starts at 3840. At 144 dpi the frame is 40, so x is 3160 and
    // the viewer starts at 3200.
    ArrangePanes(r.imgSplitterV.Left + m.fx(), r.imgSplitterH.Top + m.fy(), m, {}, r);
    EXPECT_EQ(r.imgSplitterV, c.imgSplitterV);
    EXPECT_EQ(r.picContainer, c.picContainer);
    EXPECT_EQ(r.tvFolders, c.tvFolders);
    EXPECT_EQ(r.tsListView, c.tsListView);
    EXPECT_EQ(r.imgSplitterH, c.imgSplitterH);
    EXPECT_EQ(r.lvFolders, c.lvFolders);
    // The three lists are designed with different sizes but share one place once arranged.
    EXPECT_EQ(r.lvSearchResults, c.lvFolders);
    EXPECT_EQ(r.lvFake, c.lvFolders);
    EXPECT_EQ(r.txtNoResult, c.txtNoResult);
    EXPECT_EQ(r.picSplitterV.Height, c.imgSplitterV.Height);
    EXPECT_EQ(r.picSplitterH.Width, c.tvFolders.Width);
    EXPECT_EQ(r.TabWidth, c.tabWidth);
    EXPECT_EQ(r.PanelWidths, (std::array<double, 3>{c.panel1, 2500, 2500}));
  }
}

TEST(ArrangePanes, AStepWithANegativeSizeStopsAndTheNextStepsRun) {
  PaneRects r;
  const PaneRects before = r;
  // A window far too low for the panes: steps 1 and 10 would give negative
  // heights, step 15 a negative panel.
  const PaneMetrics m = PaneMetrics::AtDpi(96, 96, 10950, 600, 4000);
  // With 600 twips of height the vertical grip would get 600 - 480 - 255 = -135, and the first
  // panel 4000 - 5000 = -1000. The width of 180 checked below is three frames of 60, not the
  // designed 135, which shows that step 2 ran after step 1 had stopped.
  ArrangePanes(3180, 3780, m, {}, r);
  EXPECT_EQ(r.picSplitterV.Height, before.picSplitterV.Height);
  EXPECT_EQ(r.imgSplitterV.Height, before.imgSplitterV.Height);  // same step, not reached
  EXPECT_EQ(r.imgSplitterV.Width, 180);                          // step 2 still ran
  EXPECT_EQ(r.lvFolders.Height, before.lvFolders.Height);
  EXPECT_EQ(r.lvSearchResults.Height, before.lvSearchResults.Height);
  EXPECT_EQ(r.picContainer.Width, 10950 - 3240);  // step 14 still ran
  EXPECT_EQ(r.PanelWidths[0], before.PanelWidths[0]);
}

TEST(ArrangePanes, CommandModeLayouts) {
  const PaneMetrics m = PaneMetrics::AtDpi(96, 96, 10950, 6810, 11100);
  {
    // Tree and horizontal grip hidden: the list takes the tree's place.
    PaneRects r;
    // The flags are given by position: command mode, vertical grip, horizontal grip, tab strip,
    // search list active.
    PaneFlags f{true, true, false, true, false};
    ArrangePanes(3180, 3780, m, f, r);
    EXPECT_EQ(r.lvFolders.Top, r.tvFolders.Top);
    EXPECT_EQ(r.lvFolders.Height, 6810 - 480 - 285 - 255);
  }
  {
    // Both grips and the tab strip hidden: the viewer takes the full width
    // down to the status bar.
    PaneRects r;
    PaneFlags f{true, false, false, false, false};
    ArrangePanes(3180, 3780, m, f, r);
    EXPECT_EQ(r.picContainer.Left, 0);
    EXPECT_EQ(r.picContainer.Width, 10950);
    EXPECT_EQ(r.picContainer.Height, 6810 - 480 - 255);
    EXPECT_EQ(r.lvFolders.Height, 6810 - 480 - 255);  // in the tree's place, no tabs
  }
}

// Reads the designed places without arranging them. At 96 dpi the width is (3120 + 2625) / 15 =
// 383 and the height (3720 + 2625) / 15 = 423. At 144 dpi both end in a half, and rounding halves
// to the even number would give 574 and 634 instead. A grip hidden in command mode is replaced by
// the fixed 350 pixels in its own direction only.
TEST(MinimumSize, FollowsTheGripsUnlessCommandModeHidesThem) {
  PaneRects r;
  struct Case {
    double dpi;
    PaneFlags flags;
    int width, height;
  } cases[] = {
      {96, {}, 383, 423},
      {144, {}, 575, 635},  // 574.5 and 634.5 round up
      {96, {true, false, true, true, false}, 350, 423},
      {96, {true, true, false, true, false}, 383, 350},
      {96, {false, false, false, true, false}, 383, 423},  // outside command mode
  };
  for (const auto& c : cases) {
    const PaneMetrics m = PaneMetrics::AtDpi(c.dpi, c.dpi, 10950, 6810, 11100);
    EXPECT_EQ(GetMinWidth(r, m, c.flags), c.width) << c.dpi;
    EXPECT_EQ(GetMinHeight(r, m, c.flags), c.height) << c.dpi;
  }
}

TEST(SplitterDrag, DragBarsStopAtTheirLimits) {
  PaneRects r;
  const PaneMetrics m = PaneMetrics::AtDpi(96, 96, 10950, 6810, 11100);
  // Puts the vertical grip at 3120, the horizontal one at 3720 and the tab strip at 6270, which
  // the limits below are counted from. The offset -2745 lands exactly on the left limit of 375,
  // and 2175 exactly on the lower limit of 5895.
  ArrangePanes(3180, 3780, m, {}, r);
  struct Case {
    double offset;
    double left;
  } vertical[] = {{0, 3120}, {-10000, 375}, {100000, 10950 - 375}, {-2745, 375}, {-2744, 376}};
  for (const auto& c : vertical) EXPECT_EQ(SplitterDrag::MoveV(r, m, c.offset), c.left) << c.offset;
  struct {
    double offset;
    double top;
  } horizontal[] = {{0, 3720}, {-10000, 480 + 375}, {100000, 6270 - 375}, {2175, 5895}};
  for (const auto& c : horizontal) EXPECT_EQ(SplitterDrag::MoveH(r, c.offset), c.top) << c.offset;
}

// The drag bar is not placed exactly on the grip, so even a click without a move changes the
// split. At 96 dpi the bar goes to 3120 - 45 = 3075, that becomes the new x, and the arrangement
// puts the grip one frame before it, at 3015.
TEST(SplitterDrag, PressAndReleaseWithoutAMoveShiftsTheSplits) {
  for (double dpi : {96.0, 144.0}) {
    SCOPED_TRACE(dpi);
    PaneRects r;
    const PaneMetrics m = PaneMetrics::AtDpi(dpi, dpi, 10950, 6810, 11100);
    ArrangePanes(3180, 3780, m, {}, r);
    const double gripV = r.imgSplitterV.Left;
    const double gripH = r.imgSplitterH.Top;

    // The bar's place must be stored in r first, because ReleaseV takes the split from there.
    r.picSplitterV = SplitterDrag::PressV(r, m);
    EXPECT_EQ(r.picSplitterV,
              (TwipRect{gripV - 3 * m.px, 480, r.imgSplitterV.Width / 2, r.imgSplitterV.Height}));
    auto split = SplitterDrag::ReleaseV(r, m);
    ArrangePanes(split[0], split[1], m, {}, r);
    EXPECT_EQ(r.imgSplitterV.Left, gripV - m.fx() - 3 * m.px);
    EXPECT_EQ(r.imgSplitterH.Top, gripH);

    r.picSplitterH = SplitterDrag::PressH(r);
    EXPECT_EQ(r.picSplitterH.Height, std::floor(r.imgSplitterH.Height / 2));
    split = SplitterDrag::ReleaseH(r, m);
    ArrangePanes(split[0], split[1], m, {}, r);
    EXPECT_EQ(r.imgSplitterH.Top, gripH - m.fy());
    EXPECT_EQ(r.tvFolders.Height, r.picSplitterH.Top - r.tvFolders.Top);
  }
}

TEST(SplitterDrag, DragBarIsACheckerboard) {
  const QColor face(Qt::lightGray), dark(Qt::black);
  const QImage image = SplitterBarImage(6, 3, face, dark);
  // A '#' is a dark pixel. Row 1 is dark at 2 and 4 but not at 0, so the first column stays light
  // in the odd row too.
  const char* rows[] = {".#.#.#", "..#.#.", ".#.#.#"};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(image.pixelColor(x, y) == dark, rows[y][x] == '#') << x << "," << y;
    }
  }
}

TEST(PaneTop, BandBarRoomKeptOrGivenUp) {
  PaneRects r;
  const PaneMetrics m = PaneMetrics::AtDpi(96, 96, 10950, 6810, 11100);
  // With a band 390 high the panes start at 435, which is 45 twips further down. Only command mode
  // with neither the start-up window nor the band bar gives the room up, leaving one pixel of 15
  // twips.
  struct {
    bool splash, shown, ecf;
    double top;
  } cases[] = {{false, false, false, 435},
               {false, false, true, 15},
               {false, true, true, 435},
               {true, false, true, 435}};
  for (const auto& c : cases) {
    EXPECT_EQ(PaneTop(r, m, 390, c.splash, c.shown, c.ecf), c.top) << c.splash << c.shown << c.ecf;
  }
}

// The rows cover both lists with either tab, a tab whose list is missing (16 with tab 1, 2 with
// tab 2), and no list at all. Flag 128 keeps the band's room without showing the band, flag 1
// alone shows no tree, and 31 turns on the five visible parts.
TEST(ShowControls, FlagsChooseRegionsTabsAndMenus) {
  struct Case {
    std::int16_t flags;
    int tabBefore;
    // hiddenSearch, hiddenDoc, coolBarShown, tree, tabStrip, tab, doc, search,
    // gripH, gripV, coolBar, menus
    ShowControlsPlan expected;
  } cases[] = {
      {2 + 16, 1, {false, false, false, false, true, 1, true, false, false, true, false, false}},
      {2 + 16, 2, {false, false, false, false, true, 2, false, true, false, true, false, false}},
      {16, 1, {false, true, false, false, false, 2, false, true, false, true, false, false}},
      {2, 2, {true, false, false, false, false, 1, true, false, false, true, false, false}},
      {0, 1, {true, true, false, false, false, 1, false, false, false, false, false, false}},
      {128, 1, {true, true, true, false, false, 1, false, false, false, false, false, false}},
      {1, 1, {true, true, false, false, false, 1, false, false, false, false, false, false}},
      {31, 1, {false, false, true, true, true, 1, true, false, true, true, true, true}},
  };
  for (const auto& c : cases) {
    const ShowControlsPlan p = PlanShowControls(c.flags, c.tabBefore);
    const ShowControlsPlan& e = c.expected;
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << " tab " << c.tabBefore);
    EXPECT_EQ(p.HiddenSearchList, e.HiddenSearchList);
    EXPECT_EQ(p.HiddenDocList, e.HiddenDocList);
    EXPECT_EQ(p.CoolBarShown, e.CoolBarShown);
    EXPECT_EQ(p.TreeVisible, e.TreeVisible);
    EXPECT_EQ(p.TabStripVisible, e.TabStripVisible);
    EXPECT_EQ(p.SelectedTab, e.SelectedTab);
    EXPECT_EQ(p.DocListVisible, e.DocListVisible);
    EXPECT_EQ(p.SearchListVisible, e.SearchListVisible);
    EXPECT_EQ(p.SplitterHVisible, e.SplitterHVisible);
    EXPECT_EQ(p.SplitterVVisible, e.SplitterVVisible);
    EXPECT_EQ(p.CoolBarVisible, e.CoolBarVisible);
    EXPECT_EQ(p.MenusVisible, e.MenusVisible);
  }
}

}  // namespace
}  // namespace shell
