/*
 * Checks the fit first as arithmetic on a fixed work area, then on a real window placed partly
 * outside the screen it is shown on. The second part takes its numbers from that screen, so it
 * holds for different screen sizes.
 */
#include "shell/layout/first_start_fit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>


namespace shell {
namespace {

// The frame adds 8 to the width and 28 to the height, so 800 x 500 becomes 808 x 528. Centred,
// that gives left (1280 - 808) / 2 = 236 and top 30 + (770 - 528) / 2 = 151. Moved back from 700,
// 600 it ends at 1280 - 808 = 472 and 30 + 770 - 528 = 272.
TEST(FitWindowIntoArea, KeepsTheFrameInsideTheWorkArea) {
  const QRect area(0, 30, 1280, 770);  // a panel above the work area
  const QMargins frame(4, 24, 4, 4);   // a title bar and thin borders
  struct Case {
    const char* what;
    QSize client;
    bool centre;
    QPoint at;
    QRect outer;
  } cases[] = {
      {"fits: centred", {800, 500}, true, {}, {236, 151, 808, 528}},
      {"too wide: cut to the area with its frame", {1400, 600}, true, {}, {0, 101, 1280, 628}},
      {"too tall: cut to the area with its frame", {700, 900}, true, {}, {286, 30, 708, 770}},
      {"fits where it is: left alone", {800, 500}, false, {100, 100}, {100, 100, 808, 528}},
      {"past the right and bottom edges: moved back", {800, 500}, false, {700, 600},
       {472, 272, 808, 528}},
      {"above the work area: moved below the panel", {800, 500}, false, {-50, 0},
       {0, 30, 808, 528}},
      {"larger than the area anywhere: cut and moved", {2000, 2000}, false, {300, 300},
       {0, 30, 1280, 770}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QRect outer = FitWindowIntoArea(c.client, frame, area, c.centre, c.at);
    EXPECT_EQ(outer, c.outer);
    EXPECT_TRUE(area.contains(outer));
  }
  // No screen known: the size as asked.
  EXPECT_EQ(FitWindowIntoArea({900, 700}, frame, QRect(), true, {5, 6}), QRect(5, 6, 908, 728));
}

TEST(KeepWindowOnScreen, MovesAndCutsAWindowPastTheWorkArea) {
  QWidget window;
  const QRect available = window.screen()->availableGeometry();
  // Too wide by 200 but only half as high as the area, so the width must be cut while the height
  // has to survive, as checked below.
  window.resize(available.width() + 200, available.height() / 2);
  window.move(available.left() + 100, available.top() + available.height() - 50);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(KeepWindowOnScreen(window));
  EXPECT_TRUE(available.contains(window.frameGeometry()));
  EXPECT_EQ(window.height(), available.height() / 2);
  EXPECT_FALSE(KeepWindowOnScreen(window));  // inside now: nothing to do
  // A maximised window is the window manager's to place.
  window.showMaximized();
  EXPECT_FALSE(KeepWindowOnScreen(window));
}

}  // namespace
}  // namespace shell
