// The busy state on a real main window with an owned window beside it.

#include "foundations/program_state/occupied.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include "platform/ui/work_windows.h"

namespace {

struct MainWindow {
  MainWindow() {
    window.setCentralWidget(new QLineEdit);
    toolbar = window.addToolBar("tools");
    window.menuBar()->addMenu("File");
    alreadyOff = new QToolBar("off");
    window.addToolBar(alreadyOff);
    alreadyOff->setEnabled(false);
    progress = new QDialog(&window);  // an owned window, usable while busy
  }
  QMainWindow window;
  QToolBar* toolbar = nullptr;
  QToolBar* alreadyOff = nullptr;
  QDialog* progress = nullptr;
};

TEST(SetOccupied, TakesTheMainWindowsInputNotItsOwnedWindows) {
  MainWindow m;
  m.window.show();
  m.progress->show();
  shell::SetOccupied(&m.window, true, false);
  EXPECT_TRUE(g_bOccupied);
  EXPECT_FALSE(shell::IsMainWindowEnabled(&m.window));
  EXPECT_FALSE(m.window.centralWidget()->isEnabled());
  EXPECT_FALSE(m.window.menuBar()->isEnabled());
  EXPECT_FALSE(m.toolbar->isEnabled());
  EXPECT_TRUE(m.progress->isEnabled());
  EXPECT_TRUE(m.window.isVisible());

  shell::SetOccupied(&m.window, false, true);
  EXPECT_FALSE(g_bOccupied);
  EXPECT_TRUE(shell::IsMainWindowEnabled(&m.window));
  EXPECT_TRUE(m.window.centralWidget()->isEnabled());
  EXPECT_TRUE(m.toolbar->isEnabled());
  EXPECT_FALSE(m.alreadyOff->isEnabled());  // off for its own reasons
}

TEST(SetOccupied, OneFlagNotACounter) {
  MainWindow m;
  shell::SetOccupied(&m.window, true, true);
  shell::SetOccupied(&m.window, true, true);
  shell::SetOccupied(&m.window, false, true);  // the inner clear ends it
  EXPECT_FALSE(g_bOccupied);
  EXPECT_TRUE(shell::IsMainWindowEnabled(&m.window));
  // A hidden main window is enabled but not given the focus.
  EXPECT_FALSE(m.window.isVisible());
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
  shell::SetOccupied(nullptr, true, true);  // no window: the flag still set
  EXPECT_TRUE(g_bOccupied);
  shell::SetOccupied(nullptr, false, true);
}

TEST(SetOccupied, FocusEventsOnFreeingStillSeeTheBusyState) {
  MainWindow m;
  m.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&m.window));
  shell::SetOccupied(&m.window, true, true);
  QList<bool> seen;
  struct Watch : QObject {
    QList<bool>* seen;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::FocusIn) seen->append(g_bOccupied);
      return false;
    }
  } watch;
  watch.seen = &seen;
  // The window or the control of its that takes the focus.
  qApp->installEventFilter(&watch);
  shell::SetOccupied(&m.window, false, true);
  qApp->removeEventFilter(&watch);
  ASSERT_FALSE(seen.isEmpty());
  EXPECT_TRUE(seen.first());
  EXPECT_FALSE(g_bOccupied);
}

// Work a client started, or a program nobody sees, frees the window
// without bringing it forward: the window the user is in stays active.
TEST(SetOccupied, FreedWithoutTheFocusWhenTheProgramMayNotTakeIt) {
  struct RuleBack {
    ~RuleBack() { ui::SetWorkWindowRule({}); }
  } ruleBack;
  ui::SetWorkWindowRule([] { return ui::WorkWindowPermission{true, false}; });
  MainWindow m;
  m.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&m.window));
  QLineEdit user;
  user.show();
  user.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&user));
  shell::SetOccupied(&m.window, true, true);
  shell::SetOccupied(&m.window, false, true);
  QCoreApplication::processEvents();
  EXPECT_TRUE(shell::IsMainWindowEnabled(&m.window));
  EXPECT_FALSE(g_bOccupied);
  EXPECT_EQ(QApplication::activeWindow(), &user);
}

// Qt takes the focus off a control it disables, where a disabled window
// keeps it: freed, the window gives it back to the control that had it, also
// when freed without taking the focus and after a busy state set twice; a
// control hidden meanwhile leaves the focus to the window.
TEST(SetOccupied, TheControlThatHadTheFocusTakesItBack) {
  const struct {
    const char* what;
    bool setFocus;
    bool twice;
    bool hiddenMeanwhile;
  } cases[] = {
      {"with the focus", true, false, false},
      {"without the focus", false, false, false},
      {"set twice", true, true, false},
      {"the control hidden meanwhile", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MainWindow m;
    QWidget* control = m.window.centralWidget();
    m.window.show();
    m.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m.window));
    control->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), control);
    shell::SetOccupied(&m.window, true, c.setFocus);
    if (c.twice) shell::SetOccupied(&m.window, true, c.setFocus);
    EXPECT_NE(QApplication::focusWidget(), control);
    if (c.hiddenMeanwhile) control->hide();
    shell::SetOccupied(&m.window, false, c.setFocus);
    QApplication::setActiveWindow(&m.window);
    if (c.hiddenMeanwhile) {
      EXPECT_EQ(QApplication::focusWidget(), &m.window);
    } else {
      EXPECT_EQ(QApplication::focusWidget(), control);
    }
  }
}

TEST(BusyPointer, ArrowWithHourglassThenDefault) {
  QWidget w;
  shell::SetBusyPointer(&w, true);
  EXPECT_TRUE(w.testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(w.cursor().shape(), Qt::BusyCursor);
  shell::SetBusyPointer(&w, false);
  EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
