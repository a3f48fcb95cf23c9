// The one rule for windows that report work: whether they appear, and
// whether they take the keyboard focus. The offscreen platform activates
// every window it shows, so which window has the focus is looked at on a
// virtual X display with openbox, in a child of this program.
#include "platform/ui/work_windows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <cstdio>

#include "testsupport/virtual_display.h"

namespace {

class WorkWindows : public ::testing::Test {
 protected:
  void TearDown() override { ui::SetWorkWindowRule({}); }
};

TEST_F(WorkWindows, WithoutARuleAWorkWindowAppearsAndMayTakeTheFocus) {
  EXPECT_TRUE(ui::MayTakeFocus());
  QWidget work(nullptr, Qt::Dialog);
  EXPECT_TRUE(ui::ShowWorkWindow(work));
  EXPECT_TRUE(work.isVisible());
  EXPECT_FALSE(work.testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST_F(WorkWindows, TheRuleDecidesWhetherAWindowAppearsAndWhetherItTakesTheFocus) {
  const struct {
    ui::WorkWindowPermission rule;
    bool shown;
    bool withoutActivating;
  } cases[] = {
      {{true, true}, true, false},
      {{true, false}, true, true},
      {{false, false}, false, false},
      // A window that does not appear cannot be given the focus either.
      {{false, true}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "appear " << c.rule.appear << ", focus " << c.rule.takeFocus);
    ui::SetWorkWindowRule([&c] { return c.rule; });
    // Shown before (its native window made then), and as new.
    for (bool madeBefore : {false, true}) {
      SCOPED_TRACE(madeBefore ? "native window made before" : "new window");
      QWidget work(nullptr, Qt::Dialog);
      if (madeBefore) work.winId();
      EXPECT_EQ(ui::ShowWorkWindow(work), c.shown);
      EXPECT_EQ(work.isVisible(), c.shown);
      if (c.shown) {
        EXPECT_EQ(work.testAttribute(Qt::WA_ShowWithoutActivating), c.withoutActivating);
        // What the platform reads as it maps the window.
        ASSERT_NE(work.windowHandle(), nullptr);
        EXPECT_EQ(work.windowHandle()->property("_q_showWithoutActivating").toBool(),
                  c.withoutActivating);
      }
    }
    EXPECT_EQ(ui::MayTakeFocus(), c.rule.appear && c.rule.takeFocus);
    EXPECT_EQ(ui::WorkWindowsPermitted().takeFocus, c.rule.appear && c.rule.takeFocus);
  }
}

// A modal window (the scanner's) is activated as it comes up: one that may
// not take the focus comes up without its modality, and has it back when
// shown again where it may.
TEST_F(WorkWindows, AWindowShownAgainFollowsTheRuleOfThatMoment) {
  QWidget work(nullptr, Qt::Dialog);
  work.setWindowModality(Qt::ApplicationModal);
  ui::SetWorkWindowRule([] { return ui::WorkWindowPermission{true, false}; });
  ASSERT_TRUE(ui::ShowWorkWindow(work));
  EXPECT_TRUE(work.testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_EQ(work.windowModality(), Qt::NonModal);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  work.hide();
  ui::SetWorkWindowRule({});
  ASSERT_TRUE(ui::ShowWorkWindow(work));
  EXPECT_FALSE(work.testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_FALSE(work.windowHandle()->property("_q_showWithoutActivating").toBool());
  EXPECT_EQ(work.windowModality(), Qt::ApplicationModal);
  work.hide();
}

// The child, on a virtual display managed by openbox: an editor has the
// focus; a work window that may not take it appears and leaves the focus
// in the editor, one that may takes it, one that may not appear stays
// unmapped.
TEST_F(WorkWindows, DISABLED_FocusUnderOpenbox) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "no X display";
  QProcess wm;
  ASSERT_TRUE(testsupport::startOpenbox(wm)) << "openbox did not start";

  QLineEdit editor;
  editor.setWindowTitle(QStringLiteral("Editor"));
  editor.resize(400, 60);
  ASSERT_TRUE(testsupport::showManaged(editor)) << "openbox did not take the editor over";
  const QString editorId = testsupport::xWindowId(editor);
  ASSERT_TRUE(testsupport::giveFocus(editorId)) << "the editor did not get the focus";

  ui::SetWorkWindowRule([] { return ui::WorkWindowPermission{true, false}; });
  QWidget quiet(nullptr, Qt::Dialog);
  quiet.setWindowTitle(QStringLiteral("Quiet work"));
  quiet.resize(300, 100);
  // Its native window made before it is shown, as a window given its owner
  // has it.
  quiet.winId();
  ASSERT_TRUE(ui::ShowWorkWindow(quiet));
  const QString quietId = testsupport::xWindowId(quiet);
  ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::managed(quietId); }, 30000));
  ASSERT_TRUE(testsupport::waitForWindowManager(quiet));
  EXPECT_TRUE(testsupport::xWindowViewable(quietId));
  EXPECT_EQ(testsupport::focusedXWindow(), editorId);

  // The check above sees a window that has the focus: a window shown as
  // before, given the focus the way a pager gives it (openbox may refuse an
  // application's own request, by its focus-stealing rules), is seen with it.
  ui::SetWorkWindowRule({});
  QWidget loud(nullptr, Qt::Dialog);
  loud.setWindowTitle(QStringLiteral("Loud work"));
  loud.resize(300, 100);
  ASSERT_TRUE(ui::ShowWorkWindow(loud));
  const QString loudId = testsupport::xWindowId(loud);
  ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::managed(loudId); }, 30000));
  ASSERT_TRUE(testsupport::waitForWindowManager(loud));
  EXPECT_TRUE(testsupport::xWindowViewable(loudId));
  EXPECT_TRUE(testsupport::giveFocus(loudId)) << "the focus given to the window was not seen";
  loud.hide();
  ASSERT_TRUE(testsupport::giveFocus(editorId));

  ui::SetWorkWindowRule([] { return ui::WorkWindowPermission{false, false}; });
  QWidget hidden(nullptr, Qt::Dialog);
  hidden.setWindowTitle(QStringLiteral("Hidden work"));
  EXPECT_FALSE(ui::ShowWorkWindow(hidden));
  EXPECT_FALSE(hidden.isVisible());
  ASSERT_TRUE(testsupport::waitForWindowManager(editor));
  EXPECT_FALSE(testsupport::xWindowViewable(testsupport::xWindowId(hidden)));
  EXPECT_EQ(testsupport::focusedXWindow(), editorId);

  testsupport::endUnderOpenbox(wm, "work windows looked at");
}

TEST_F(WorkWindows, AWindowThatMayNotTakeTheFocusLeavesItInAnotherWindowUnderOpenbox) {
  testsupport::expectChildOnVirtualDisplayPassed(
      QStringLiteral("WorkWindows.DISABLED_FocusUnderOpenbox"), 180000, "work windows looked at");
}

}  // namespace
