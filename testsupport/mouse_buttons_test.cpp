#include "testsupport/mouse_buttons.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include "testsupport/child_test.h"

namespace {

// A horizontal bar at 50 of 0-100, shown; a click on its right arrow moves
// it one step of 10, unless another button is held.
struct Bar {
  QScrollBar bar{Qt::Horizontal};
  Bar() {
    bar.setRange(0, 100);
    bar.setSingleStep(10);
    bar.setValue(50);
    bar.resize(200, 20);
    bar.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&bar));
  }
  void clickRightArrow() {
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(bar.width() - 3, bar.height() / 2));
  }
};

TEST(MouseButtons, ReleasingLetsGoOfEveryButtonHeld) {
  Bar b;
  QTest::mousePress(&b.bar, Qt::RightButton, {}, QPoint(100, 10));
  QTest::mousePress(&b.bar, Qt::BackButton, {}, QPoint(100, 10));
  b.clickRightArrow();
  EXPECT_EQ(b.bar.value(), 50);  // taken for another gesture
  testsupport::releaseMouseButtons();
  EXPECT_EQ(QTestPrivate::qtestMouseButtons, Qt::NoButton);
  EXPECT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
  b.clickRightArrow();
  EXPECT_EQ(b.bar.value(), 60);
  testsupport::releaseMouseButtons();  // nothing held: nothing happens
  EXPECT_EQ(b.bar.value(), 60);
}

TEST(MouseButtons, DISABLED_LeavesTheRightButtonDown) {
  Bar b;
  QTest::mousePress(&b.bar, Qt::RightButton, {}, QPoint(10, 10));
}

TEST(MouseButtons, DISABLED_StartsWithNoButtonHeld) {
  EXPECT_EQ(QTestPrivate::qtestMouseButtons, Qt::NoButton);
  EXPECT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
  Bar b;
  b.clickRightArrow();
  EXPECT_EQ(b.bar.value(), 60);
}

TEST(MouseButtons, DISABLED_ReleasesWhatItPresses) {
  Bar b;
  QTest::mousePress(&b.bar, Qt::RightButton, {}, QPoint(10, 10));
  QTest::mouseRelease(&b.bar, Qt::RightButton, {}, QPoint(10, 10));
  b.clickRightArrow();
  EXPECT_EQ(b.bar.value(), 60);
}

// In one process, in this order: the test that leaves a button down fails
// for it, the next test's click works as if nothing had been pressed before,
// and a test that releases its buttons passes.
TEST(MouseButtons, ATestLeavingAButtonDownFailsAndTheNextStartsWithNone) {
  const testsupport::ChildResult child = testsupport::runChildTest(
      "MouseButtons.DISABLED_LeavesTheRightButtonDown:"
      "MouseButtons.DISABLED_StartsWithNoButtonHeld:"
      "MouseButtons.DISABLED_ReleasesWhatItPresses");
  const std::string output = child.output.toStdString();
  EXPECT_EQ(child.exitCode, 1) << output;
  EXPECT_TRUE(child.output.contains("the test ended with mouse buttons held (0x2)")) << output;
  EXPECT_TRUE(
      child.output.contains("[  FAILED  ] MouseButtons.DISABLED_LeavesTheRightButtonDown ("))
      << output;
  EXPECT_TRUE(child.output.contains("[       OK ] MouseButtons.DISABLED_ReleasesWhatItPresses ("))
      << output;
  EXPECT_TRUE(child.output.contains("[       OK ] MouseButtons.DISABLED_StartsWithNoButtonHeld ("))
      << output;
  EXPECT_TRUE(child.output.contains("1 FAILED TEST")) << output;
}

}  // namespace
