/*
 * Drives the memo control through its public calls and through synthetic mouse and key input on a
 * real window. The fixture builds a 1000 by 800 page inside a larger window and puts the note on
 * it, so the expected pixel values in the tests come from that page size. The tests then check
 * placement, the changed flag, read-only mode, press routing, size limits and long text. They need
 * a running QApplication and a platform that can expose a window.
 */
#include "platform/memo/vm_memo_ctl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <memory>

namespace memo {
namespace {

// A page control standing in for the imaging control: records presses.
class Page : public QWidget {
 public:
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// The window owns the page as a Qt child, and the control ends up as a child of the page, so both
// raw pointers die with the window.
class Memo : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    window->resize(1200, 900);
    page = new Page;
    page->setParent(window.get());
    page->setGeometry(0, 0, 1000, 800);
    ctl = new VmMemoCtl(window.get());
    ctl->MemoReset();
    ctl->MemoSetParent(page);
    window->show();
    QApplication::setActiveWindow(window.get());
    // A failed wait returns from here, and googletest then skips the test body.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Set up as the viewer does.
    ctl->MemoPlace(true, 12.3456, 25);
    // With true the numbers are percentages of the page for the expanded note; with false they are
    // pixels for the icon, so 10, 1 stays 10, 1.
    ctl->MemoPlace(false, 10, 1);
    ctl->MemoSetSize(200, 150);
    ctl->MemoSetExpanded(true);
    ctl->MemoPutText("note");
    ctl->MemoRefresh();
    ctl->MemoSetBackColour(0x88FFFF);
    ctl->MemoSetVisible(true);
  }
  void drag(QPoint from, QPoint to) {
    QTest::mousePress(ctl, Qt::LeftButton, {}, from);
    // Built by hand so that the event reports the left button as held during the move.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), ctl->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ctl, &move);
    QTest::mouseRelease(ctl, Qt::LeftButton, {}, to);
  }

  std::unique_ptr<QWidget> window;
  Page* page = nullptr;
  VmMemoCtl* ctl = nullptr;
};

TEST_F(Memo, PlacedInPercentOfThePageAndKeptThereOnAResize) {
  EXPECT_EQ(ctl->parentWidget(), page);
  // 12.3456% of 1000 is 123.456, rounded to 123, and 25% of 800 is 200.
  EXPECT_EQ(ctl->geometry(), QRect(123, 200, 200, 150));
  // The exact percentage survives the rounding to pixels, so a later resize starts from it:
  // 12.3456% of 2000 gives 247, while 12.3% would give 246.
  EXPECT_DOUBLE_EQ(ctl->MemoLeftPercent(), 12.3456);
  page->resize(2000, 400);
  EXPECT_EQ(ctl->pos(), QPoint(247, 100));
  page->setGeometry(50, 50, 1000, 800);
  ctl->MemoReposition();
  EXPECT_EQ(ctl->pos(), QPoint(123, 200));
  EXPECT_FALSE(ctl->MemoChanged());
  EXPECT_EQ(ctl->MemoGetText(), "note");
}

TEST_F(Memo, MovingSizingAndTypingAreChanges) {
  drag(QPoint(50, 3), QPoint(550, 303));  // the title strip
  EXPECT_TRUE(ctl->MemoChanged());
  // The drag moves the note by 500 and 300 pixels, from 123, 200 to 623, 500. That is 62.3% of
  // 1000 and 62.5% of 800, now derived from whole pixels.
  EXPECT_DOUBLE_EQ(ctl->MemoLeftPercent(), 62.3);
  EXPECT_DOUBLE_EQ(ctl->MemoTopPercent(), 62.5);

  ctl->MemoReset();
  // The next drag starts at 195, 145, which lies in the corner of a 200 by 150 note. It adds 60
  // and 30, giving 260 by 180.
  ctl->MemoSetSize(200, 150);
  EXPECT_FALSE(ctl->MemoChanged());
  drag(QPoint(195, 145), QPoint(255, 175));  // the lower-right corner
  EXPECT_TRUE(ctl->MemoChanged());
  EXPECT_EQ(ctl->MemoWidth(), 260);
  EXPECT_EQ(ctl->MemoHeight(), 180);

  ctl->MemoReset();
  ctl->MemoPutText("set by code");
  EXPECT_FALSE(ctl->MemoChanged());
  ctl->editor()->setFocus();
  QTest::keyClicks(ctl->editor(), "typed");
  EXPECT_TRUE(ctl->MemoChanged());
  EXPECT_TRUE(ctl->MemoGetText().contains("typed"));
}

TEST_F(Memo, ReadOnlyBlocksEveryChange) {
  ctl->MemoSetReadOnly(true);
  drag(QPoint(50, 3), QPoint(550, 303));
  drag(QPoint(195, 145), QPoint(255, 175));
  ctl->editor()->setFocus();
  QTest::keyClicks(ctl->editor(), "typed");
  EXPECT_FALSE(ctl->MemoChanged());
  EXPECT_EQ(ctl->MemoGetText(), "note");
  EXPECT_EQ(ctl->geometry(), QRect(123, 200, 200, 150));
}

TEST_F(Memo, CollapsedIconLetsPressesThrough) {
  ctl->MemoSetExpanded(false);
  EXPECT_FALSE(ctl->MemoExpanded());
  EXPECT_EQ(ctl->geometry(), QRect(10, 1, VmMemoCtl::kIconWidth, VmMemoCtl::kIconHeight));
  // Sent to the native window so that Qt picks the widget under the point; a click sent straight
  // to a widget would skip that choice.
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(15, 10));
  EXPECT_EQ(page->presses, 1);
  ctl->MemoSetExpanded(true);
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(130, 220));
  EXPECT_EQ(page->presses, 1);  // the expanded note takes it
}

TEST_F(Memo, SizeZeroGivesTheDefaultAndVisibilityFollows) {
  ctl->MemoSetSize(0, 0);
  EXPECT_EQ(ctl->size(), QSize(VmMemoCtl::kDefaultWidth, VmMemoCtl::kDefaultHeight));
  ctl->MemoSetSize(-5, 100000);
  EXPECT_EQ(ctl->MemoWidth(), VmMemoCtl::kDefaultWidth);
  EXPECT_EQ(ctl->MemoHeight(), VmMemoCtl::kMaxSide);
  ctl->MemoSetVisible(false);
  EXPECT_TRUE(ctl->isHidden());
  ctl->MemoSetVisible(true);
  EXPECT_FALSE(ctl->isHidden());
}

TEST_F(Memo, OutOfRangePlacesAndSizesStayOnThePage) {
  const struct {
    double x, y;
    // Two billion still fits an int, but twice that does not, so sums made with these sizes would
    // overflow.
    int w, h;
  } cases[] = {{-50, -1, 200, 150}, {150, 1e9, 200, 150}, {99, 99, 200, 150},
               {0, 0, 2000000000, 2000000000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    ctl->MemoPlace(true, c.x, c.y);
    ctl->MemoSetSize(c.w, c.h);
    EXPECT_TRUE(page->rect().contains(ctl->geometry()));
  }
}

TEST_F(Memo, AMegabyteOnOneLineIsShownAndTypedIn) {
  ctl->MemoPutText(QString(1 << 20, QChar('m')));
  ctl->editor()->setFocus();
  // Moves the cursor to the end of the document, so the typed character lands after 1,048,576
  // others.
  QTest::keyClick(ctl->editor(), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(ctl->editor(), "!");
  EXPECT_EQ(ctl->MemoGetText().size(), (1 << 20) + 1);
  EXPECT_TRUE(ctl->MemoChanged());
}

}  // namespace
}  // namespace memo
