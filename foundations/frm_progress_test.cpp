/*
 * Checks the progress window's limits on values, its ways to cancel, its layouts and its
 * placement. Simulated mouse and key events set Cancelled, which the tests read as a caller would
 * between steps. Expected positions are computed with the same twips conversions as the code, so
 * they do not depend on one screen resolution.
 */
#include "foundations/frm_progress.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <cmath>

#include "platform/ui/twips.h"
#include "platform/ui/work_windows.h"

namespace {

// A window that is already on the screen. SetState runs before show(), so the window comes up in
// its final layout and size.
struct Shown {
  frmProgress progress;
  explicit Shown(bool oneBar, bool cancelAllowed = true) {
    progress.SetState(oneBar, cancelAllowed);
    progress.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&progress));
  }
};

TEST(Progress, ValuesAreCutToMaxAndTakeThirtyTwoBits) {
  frmProgress p;
  struct Case {
    std::int32_t value, max, shownValue, shownMax;
  };
  // 40000 of 70000 does not fit sixteen bits, and 2100000000 lies just below the 32-bit limit of
  // 2147483647. For 3 of -10 the caller gets -10 back while the bar stays at 0 with maximum 0.
  const Case cases[] = {
      {150, 100, 100, 100},
      {40, 100, 40, 100},
      {40000, 70000, 40000, 70000},
      {2000000000, 2100000000, 2000000000, 2100000000},
      {5, 0, 0, 0},
      {-3, 10, 0, 10},
      {3, -10, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " of " << c.max);
    std::int32_t value = c.value;
    p.SetProgress(0, value, c.max);
    EXPECT_EQ(value, std::min(c.value, c.max));  // the cut value goes back to the caller
    EXPECT_EQ(p.pBar[0]->maximum(), c.shownMax);
    EXPECT_EQ(p.pBar[0]->value(), c.shownValue);
  }
  std::int32_t value = 1;
  p.SetProgress(2, value, 10);  // no such bar: nothing happens
  EXPECT_EQ(value, 1);
}

// Disabling a widget also disables its children; the progress window has no parent, so it stays
// enabled. The tie to the owner is only the transient parent, which keeps it above.
TEST(Progress, CancelWorksWhileTheOwnerIsDisabled) {
  QWidget owner;
  owner.resize(400, 300);
  owner.show();
  owner.setEnabled(false);
  Shown s(false);
  s.progress.SetGeometry(&owner);
  EXPECT_TRUE(s.progress.isEnabled());
  ASSERT_NE(s.progress.windowHandle(), nullptr);
  EXPECT_EQ(s.progress.windowHandle()->transientParent(),
            owner.windowHandle());  // kept above its owner
  QTest::mouseClick(s.progress.cbCancel, Qt::LeftButton);
  EXPECT_TRUE(s.progress.Cancelled);
  // A new run starts uncancelled; Escape cancels even with Cancel disabled.
  s.progress.SetState(true, false);
  EXPECT_FALSE(s.progress.Cancelled);
  EXPECT_FALSE(s.progress.cbCancel->isEnabled());
  QTest::keyClick(&s.progress, Qt::Key_Escape);
  EXPECT_TRUE(s.progress.Cancelled);
}

TEST(Progress, OneBarCancelsOnThePressTwoBarsOnlyOnTheClick) {
  {
    Shown s(true);
    // A right press never produces a click, so the flag can only have come from the event filter.
    QTest::mousePress(s.progress.cbCancel, Qt::RightButton);
    EXPECT_TRUE(s.progress.Cancelled);
    QTest::mouseRelease(s.progress.cbCancel, Qt::RightButton);
  }
  Shown s(false);
  QTest::mousePress(s.progress.cbCancel, Qt::LeftButton);
  EXPECT_FALSE(s.progress.Cancelled);
  // Released outside the button: no click.
  QTest::mouseRelease(s.progress.cbCancel, Qt::LeftButton, {}, QPoint(-20, -20));
  EXPECT_FALSE(s.progress.Cancelled);
  QTest::mouseClick(s.progress.cbCancel, Qt::LeftButton);
  EXPECT_TRUE(s.progress.Cancelled);
}

// Shown as work windows may be: a window that may not appear stays hidden,
// and its bar and Cancel go on; one that may not take the focus comes up
// without activation.
TEST(Progress, ShownOnTheScreenAsTheWorkWindowRuleAllows) {
  // Takes the rule away however the test ends, so later tests do not inherit it. Declared first,
  // it is destroyed after the windows.
  struct RuleBack {
    ~RuleBack() { ui::SetWorkWindowRule({}); }
  } ruleBack;
  {
    // The first value says whether the window may appear, the second whether it may take the
    // focus.
    ui::SetWorkWindowRule([] { return ui::WorkWindowPermission{false, false}; });
    frmProgress p;
    p.SetState(true, true);
    p.ShowOnScreen();
    EXPECT_FALSE(p.isVisible());
    // Progress and cancelling must not depend on visibility, since the caller's work goes on with
    // the window hidden.
    std::int32_t value = 3;
    p.SetProgress(0, value, 10);
    EXPECT_EQ(p.pBar[0]->value(), 3);
    QTest::mouseClick(p.cbCancel, Qt::LeftButton);
    EXPECT_TRUE(p.Cancelled);
  }
  // With permission to appear, ShowOnScreen waits for the first paint, at most kScreenWaitMs.
  ui::SetWorkWindowRule([] { return ui::WorkWindowPermission{true, false}; });
  frmProgress p;
  p.ShowOnScreen();
  EXPECT_TRUE(p.isVisible());
  EXPECT_TRUE(p.testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST(Progress, CloseRequestsAreIgnored) {
  Shown s(true);
  EXPECT_FALSE(s.progress.close());
  EXPECT_TRUE(s.progress.isVisible());
}

TEST(Progress, LayoutsAndCaptions) {
  frmProgress p;
  EXPECT_EQ(p.windowTitle(), "Progress...");
  EXPECT_EQ(p.cbCancel->text(), "Cancel");
  // Written while the second label is hidden; the text must still be there when the two-bar layout
  // reveals it.
  p.SetCaption(1, QVariant(42));
  EXPECT_TRUE(p.lblProgress[1]->isHidden());
  EXPECT_EQ(p.lblProgress[0]->geometry(), QRect(18, 12, 279, 45));
  EXPECT_EQ(p.pBar[0]->geometry(), QRect(24, 68, 279, 21));
  // Taken before the switch to two bars. The differing heights show that the fixed size of the
  // first layout does not hold back the second.
  const int oneBarHeight = p.frameGeometry().height();
  p.SetState(false, true);
  EXPECT_FALSE(p.lblProgress[1]->isHidden());
  EXPECT_EQ(p.lblProgress[1]->text(), "42");
  EXPECT_EQ(p.pBar[1]->geometry(), QRect(18, 96, 279, 21));
  EXPECT_EQ(p.cbCancel->pos(), QPoint(109, 136));
  EXPECT_EQ(p.frameGeometry().height(), std::lround(ui::twipsToPixelsY(2970)));
  EXPECT_EQ(oneBarHeight, std::lround(ui::twipsToPixelsY(2315)));
  EXPECT_EQ(p.frameGeometry().width(), std::lround(ui::twipsToPixelsX(4800)));
}

// The pane is centred on vertically, the whole owner horizontally. A left edge of 100 and a width
// of 800 with a 320 wide window give 100 + 480 / 2 = 340.
TEST(Progress, PlacedOverTheViewerAreaOfAMainWindow) {
  frmProgress p;
  QWidget main;
  main.setGeometry(100, 150, 800, 600);
  auto* pic = new QWidget(&main);
  pic->setObjectName("picContainer");
  pic->setGeometry(200, 40, 500, 300);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  const QRect o = main.frameGeometry();
  p.SetGeometry(&main);
  const QRect self = p.frameGeometry();
  EXPECT_EQ(p.frameGeometry().left(), o.left() + (o.width() - self.width()) / 2);
  const double top = ui::pixelsToTwipsY(o.top()) - 20 + ui::pixelsToTwipsY(40) +
                     (ui::pixelsToTwipsY(300) - ui::pixelsToTwipsY(self.height())) / 2;
  EXPECT_EQ(p.frameGeometry().top(), std::lround(ui::twipsToPixelsY(top)));

  // Has no child named "picContainer", so the vertical centre is that of the whole window.
  QWidget other;
  other.setGeometry(50, 60, 600, 400);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  p.SetGeometry(&other);
  const QRect oo = other.frameGeometry();
  // One pixel of tolerance: halving whole pixels here and rounding from twips in the code can
  // differ by that much.
  EXPECT_NEAR(p.frameGeometry().top(), oo.top() + (oo.height() - self.height()) / 2, 1);
  p.SetGeometry(nullptr);  // no owner: stays where it was
  EXPECT_NEAR(p.frameGeometry().top(), oo.top() + (oo.height() - self.height()) / 2, 1);
}

}  // namespace
