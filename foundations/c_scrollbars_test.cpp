/*
 * Drives a CScrollbars attached to a plain widget through messages, real events and properties,
 * and compares the positions and signals that result. The tests build a Viewer, whose constructor
 * sets known ranges and then empties both signal spies, so the counts cover just what the test
 * does. The tables run each case on a new Viewer, which keeps the position and last report of one
 * case out of the next.
 */
#include "foundations/c_scrollbars.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

namespace {

// A viewer area with both bars: range 0-100 (page 20), small change 10,
// position 50, three lines per wheel notch.
struct Viewer {
  // Declared before sb and so destroyed after it: ~CScrollbars still detaches from a live widget.
  QWidget area;
  CScrollbars sb;
  // qOverload picks the signal, as Scroll is also the name of the four-argument method.
  QSignalSpy scrolls{&sb, qOverload<int>(&CScrollbars::Scroll)};
  QSignalSpy changes{&sb, &CScrollbars::Change};
  Viewer() {
    area.resize(300, 200);
    sb.Create(&area);
    sb.SetOrientation(2);
    // Replaces the count read from the platform, which can vary.
    sb.SetWheelLines(3);
    for (int bar = 0; bar < 2; ++bar) {
      // The range comes before the value: a new bar runs from 0 to 0 and would limit 50 to 0.
      sb.SetMin(bar, 0);
      sb.SetLargeChange(bar, 20);
      sb.SetMax(bar, 100);
      sb.SetSmallChange(bar, 10);
      sb.SetValue(bar, 50);
      sb.SetEnabled(bar, true);
    }
    scrolls.clear();
    changes.clear();
  }
};

struct RequestCase {
  const char* name;
  int start;
  int code;
  int expected;
};

TEST(ScrollBars, RequestCodesMoveOnceAndReportOnce) {
  // The codes are written as numbers, which pins the values that callers put into wParam. Code 5,
  // tracking, has its own test below.
  const RequestCase cases[] = {
      {"line up", 50, 0, 40},
      {"line up at Min", 0, 0, 0},
      {"line up near Min", 5, 0, 0},
      {"line down", 50, 1, 60},
      {"line down at Max", 100, 1, 100},
      {"page up", 50, 2, 30},
      {"page up near Min", 10, 2, 0},
      {"page down", 50, 3, 70},
      {"page down near Max", 90, 3, 100},
      {"thumb released", 50, 4, 50},
      {"to the start", 50, 6, 0},
      {"to the end", 50, 7, 100},
      {"end of scrolling", 50, 8, 50},
      {"unknown code", 50, 9, 50},
  };
  for (int bar = 0; bar < 2; ++bar) {
    for (const RequestCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (bar ? " vertical" : " horizontal"));
      Viewer v;
      v.sb.SetValue(bar, c.start);
      // Setting the start position can report as well and must not be counted.
      v.scrolls.clear();
      const int message = bar == 0 ? CScrollbars::WM_HSCROLL : CScrollbars::WM_VSCROLL;
      EXPECT_EQ(v.sb.WindowProc(message, std::uint32_t(c.code)), 0);
      EXPECT_EQ(v.sb.Value(bar), c.expected);
      EXPECT_EQ(v.sb.Value(1 - bar), 50);  // the other bar stays
      EXPECT_EQ(v.scrolls.count(), c.start == c.expected ? 0 : 1);
      if (!v.scrolls.isEmpty()) {
        EXPECT_EQ(v.scrolls.first().first().toInt(), bar);
      }
      EXPECT_TRUE(v.changes.isEmpty());
    }
  }
}

TEST(ScrollBars, ThumbTrackingTakesTheTrackPosition) {
  Viewer v;
  // With tracking on, moving the slider would trigger the bar's own move action and the value
  // would follow at once.
  v.sb.Bar(1)->setTracking(false);
  v.sb.Bar(1)->setSliderPosition(80);  // the thumb is dragged, the value not yet moved
  EXPECT_EQ(v.sb.Value(1), 50);
  v.sb.WindowProc(CScrollbars::WM_VSCROLL, CScrollbars::SB_THUMBTRACK);
  EXPECT_EQ(v.sb.Value(1), 80);
  // The move is announced once, as Scroll: the tracking report finds nothing new.
  EXPECT_EQ(v.scrolls.count(), 1);
  EXPECT_EQ(v.changes.count(), 0);
  // A position no report announced yet (the range moved it) comes as Change.
  v.sb.SetMin(1, 90);
  EXPECT_EQ(v.sb.Value(1), 90);
  EXPECT_EQ(v.scrolls.count(), 1);
  // Slider and value both stand at 90, so SetValue does nothing, and the report, which last
  // announced 80, emits Change.
  v.sb.WindowProc(CScrollbars::WM_VSCROLL, CScrollbars::SB_THUMBTRACK);
  ASSERT_EQ(v.changes.count(), 1);
  EXPECT_EQ(v.changes.first().first().toInt(), 1);
}

struct WheelCase {
  const char* name;
  int delta;
  int lines;
  int start;
  int expected;
};

TEST(ScrollBars, WheelMovesTheVerticalBar) {
  // A notch is 3 lines of 10, so 30, and half a notch is 15. The largest delta asks for about 8192
  // and is stopped at the end of the range.
  const WheelCase cases[] = {
      {"a notch up, 3 lines of 10", 120, 3, 50, 20},
      {"a notch down", -120, 3, 50, 80},
      {"stops at Min", 120, 3, 10, 0},
      {"stops at Max", -240, 3, 90, 100},
      {"a page per notch", 120, -1, 50, 30},
      {"half a notch, rounded", 60, 3, 50, 35},
      {"largest delta", 32767, 3, 50, 0},
      {"smallest delta", -32768, 3, 50, 100},
      {"no lines", 120, 0, 50, 50},
  };
  for (const WheelCase& c : cases) {
    SCOPED_TRACE(c.name);
    Viewer v;
    v.sb.SetWheelLines(c.lines);
    v.sb.SetValue(1, c.start);
    v.scrolls.clear();
    // The step through uint16_t confines the sign bits of a negative delta to 16 bits: -120
    // becomes 0xFF88, and wParam 0xFF880000.
    const std::uint32_t wParam = std::uint32_t(std::uint16_t(std::int16_t(c.delta))) << 16;
    EXPECT_EQ(v.sb.WindowProc(CScrollbars::WM_MOUSEWHEEL, wParam), 0);
    EXPECT_EQ(v.sb.Value(1), c.expected);
    EXPECT_EQ(v.sb.Value(0), 50);
    EXPECT_EQ(v.scrolls.count(), c.start == c.expected ? 0 : 1);
  }
}

TEST(ScrollBars, RealWheelAndClicksOnTheBarsGoThroughTheSameRules) {
  Viewer v;
  v.area.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&v.area));
  // A huge wheel turn over the viewer area stops at Min.
  QWheelEvent wheel(QPointF(10, 10), v.area.mapToGlobal(QPointF(10, 10)), QPoint(),
                    QPoint(0, 120 * 1000), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&v.area, &wheel);
  // 1000 notches ask for a move of 30000, yet it is limited to Min and reported once.
  EXPECT_EQ(v.sb.Value(1), 0);
  EXPECT_EQ(v.scrolls.count(), 1);
  // The bar's own page action moves by LargeChange once, reported once.
  v.scrolls.clear();
  v.sb.Bar(1)->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(v.sb.Value(1), 20);
  v.sb.Bar(1)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(v.sb.Value(1), 30);
  EXPECT_EQ(v.scrolls.count(), 2);
  // A click on the arrow of the horizontal bar: one line of 10.
  QScrollBar* h = v.sb.Bar(0);
  ASSERT_TRUE(h->isVisible());
  // Counts on a style that draws the forward arrow at the right end, 3 pixels in.
  QTest::mouseClick(h, Qt::LeftButton, Qt::NoModifier, QPoint(h->width() - 3, h->height() / 2));
  EXPECT_EQ(v.sb.Value(0), 60);
}

TEST(ScrollBars, PropertiesKeepMaxAndReportOnlyChanges) {
  Viewer v;
  v.sb.SetLargeChange(1, 200);
  EXPECT_EQ(v.sb.Max(1), 100);
  EXPECT_EQ(v.sb.LargeChange(1), 200);
  v.sb.SetValue(1, 50);
  EXPECT_EQ(v.scrolls.count(), 0);  // the same value raises nothing
  v.sb.SetMax(1, 40);               // the position follows the range and is reported
  EXPECT_EQ(v.sb.Value(1), 40);
  EXPECT_EQ(v.scrolls.count(), 1);
  // Odd ranges: a Max below Min becomes Min, a Min above Max lifts Max.
  v.sb.SetMax(0, -5);
  // Max stops at Min, which is 0, and takes the position down from 50 with it; raising Min to 30
  // then lifts both Max and position to 30.
  EXPECT_EQ(v.sb.Max(0), 0);
  v.sb.SetMin(0, 30);
  EXPECT_EQ(v.sb.Min(0), 30);
  EXPECT_EQ(v.sb.Max(0), 30);
  EXPECT_EQ(v.sb.Value(0), 30);
  EXPECT_TRUE(v.sb.Enabled(1));
  v.sb.SetEnabled(1, false);
  EXPECT_FALSE(v.sb.Enabled(1));
  EXPECT_FALSE(v.sb.Bar(1)->isEnabled());
}

TEST(ScrollBars, NoFlatBars) {
  Viewer v;
  EXPECT_FALSE(v.sb.CanBeFlat());
  v.sb.SetStyle(2);
  EXPECT_EQ(v.sb.Style(), 0);
  EXPECT_GT(v.sb.VScrollWidth(), 0);
  EXPECT_GT(v.sb.HScrollHeight(), 0);
}

TEST(ScrollBars, ScrollSendsTheMatchingRequest) {
  struct Case {
    int bar, length, direction, amount, expected;
  };
  // The expected positions start from 50. Direction 1 lowers the horizontal bar for pages and
  // lines but raises it for an amount. The largest amount added to 50 no longer fits an int and
  // must still end at Max.
  const Case cases[] = {
      {1, 0, 1, 0, 70}, {1, 0, 0, 0, 30}, {0, 0, 1, 0, 30},           {0, 0, 0, 0, 70},  // pages
      {1, 1, 1, 0, 60}, {1, 1, 0, 0, 40}, {0, 1, 1, 0, 40},           {0, 1, 0, 0, 60},  // lines
      {1, 2, 1, 7, 57}, {1, 2, 0, 7, 43}, {0, 2, 1, 2147483647, 100},                    // amounts
      {1, 3, 1, 0, 50},                                                                  // nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.bar << "/" << c.length << "/" << c.direction << "/" << c.amount);
    Viewer v;
    v.sb.Scroll(c.bar, c.length, c.direction, c.amount);
    EXPECT_EQ(v.sb.Value(c.bar), c.expected);
    // An expected 50 means that the bar has not moved, so nothing may be reported.
    EXPECT_EQ(v.scrolls.count(), c.expected == 50 ? 0 : 1);
  }
}

TEST(ScrollBars, DetachingGivesTheWindowItsEventsBack) {
  Viewer v;
  v.sb.Destroy();
  EXPECT_FALSE(v.sb.IsAttached());
  QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&v.area, &wheel);
  // The bars outlive the attachment, so the position can still be read and shows that the wheel
  // turn no longer arrived.
  EXPECT_EQ(v.sb.Value(1), 50);
  EXPECT_EQ(v.sb.Bar(1)->parent(), nullptr);
}

}  // namespace
