// The busy state's scope guard and SetUserMode on real parts.

#include <QDialog>
#include <QLineEdit>
#include <stdexcept>

#include "foundations/c_mru.h"
#include "shell/dispatch/action_ids.h"
#include "shell/dispatch/dispatch_fixture.h"
#include "shell/dispatch/occupied_scope.h"
#include "shell/dispatch/user_mode.h"
#include "shell/shutdown/shut_down.h"

namespace shell {
namespace {

using Busy = DispatchFixture;

// Walks through the ways a busy state can end: a nested scope, an exception, an early Release and
// the normal end of a block. After each one the flag must be clear, and where the window is
// checked it must be enabled again.
TEST_F(Busy, ScopeClearsOnEveryPathAndOwnedWindowsStayUsable) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // A dialog owned by the main window, as a progress display would be; it must stay usable while
  // its owner is blocked.
  auto* progress = new QDialog(window.get());
  progress->show();
  {
    OccupiedScope busy(window.get());
    EXPECT_TRUE(g_bOccupied);
    EXPECT_FALSE(IsMainWindowEnabled(window.get()));
    EXPECT_TRUE(progress->isEnabled());
    { OccupiedScope inner(window.get(), false); }
    // One flag: the inner end ends the busy state.
    EXPECT_FALSE(g_bOccupied);
    EXPECT_TRUE(IsMainWindowEnabled(window.get()));
  }
  // Only stack unwinding ends this scope, so the checks after the handler show that the destructor
  // does the clearing.
  try {
    OccupiedScope busy(window.get());
    throw std::runtime_error("failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(g_bOccupied);
  EXPECT_TRUE(IsMainWindowEnabled(window.get()));
  {
    // After Release a second scope can start in the same block. The two are destroyed in reverse
    // order, "again" first, so the end of the released one must do no harm either.
    OccupiedScope busy(window.get());
    busy.Release();
    EXPECT_FALSE(g_bOccupied);
    OccupiedScope again(window.get());
    EXPECT_TRUE(g_bOccupied);
  }
  EXPECT_FALSE(g_bOccupied);
}

// The window is never shown here. The busy state still disables and enables it, but its end must
// not give focus to a hidden window.
TEST_F(Busy, HiddenWindowAndAWindowGoneMeanwhile) {
  {
    OccupiedScope busy(window.get());
    EXPECT_FALSE(IsMainWindowEnabled(window.get()));
  }
  EXPECT_TRUE(IsMainWindowEnabled(window.get()));
  EXPECT_EQ(QApplication::focusWidget(), nullptr);  // hidden: no focus
  // The widget is destroyed while the scope still refers to it. The end of the scope must clear
  // the flag without using the dead widget.
  auto doomed = std::make_unique<QWidget>();
  {
    OccupiedScope busy(doomed.get());
    doomed.reset();
  }
  EXPECT_FALSE(g_bOccupied);
}

// Records each hook as it runs and compares the whole sequence, so a changed order fails as surely
// as a missing call. The real toolbar and menu hooks are copied first and called from the
// recording ones.
TEST_F(Busy, UserModeOrderAndLog) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  auto* other = new QLineEdit(window->centralWidget());
  other->show();
  QStringList order;
  UserModeHooks h;
  h.window = window.get();
  UseParts(h, bars, menus);
  auto toolbars = h.SetToolbars;
  auto menuRules = h.SetMenus;
  h.SetToolbars = [&](bool m) {
    order << QStringLiteral("SetToolbars %1").arg(m);
    toolbars(m);
  };
  h.SetMenus = [&](bool m) {
    order << QStringLiteral("SetMenus %1").arg(m);
    menuRules(m);
  };
  h.dlgEdit = [&](bool m) { order << QStringLiteral("dlgEdit %1").arg(m); };
  // Fails on purpose and records nothing: the expected list goes straight from dlgEdit to
  // dlgSearch, which proves that one failing dialog does not stop the rest.
  h.dlgNewFolder = [&](bool) { throw std::runtime_error("not loaded"); };
  h.dlgSearch = [&](bool m) { order << QStringLiteral("dlgSearch %1").arg(m); };
  // Puts the focus on the line edit late in the sequence. SetCaption then records 1 only if the
  // focus has left it, so SetUserMode must move the focus between these two hooks.
  h.dlgNewPic = [&](bool m) {
    order << QStringLiteral("dlgNewPic %1").arg(m);
    other->setFocus();
  };
  h.SetCaption = [&] {
    order << QStringLiteral("SetCaption focus %1").arg(QApplication::focusWidget() != other);
  };
  bool m_bAdminMode = true;
  // The flag starts as true, so the first pass switches to the mode already set. The full sequence
  // and the log line are expected even then.
  for (bool mode : {true, false}) {
    order.clear();
    SetUserMode(m_bAdminMode, mode, h);
    EXPECT_EQ(m_bAdminMode, mode);
    EXPECT_EQ(order, (QStringList{QStringLiteral("SetToolbars %1").arg(mode),
                                  QStringLiteral("SetMenus %1").arg(mode),
                                  QStringLiteral("dlgEdit %1").arg(mode),
                                  QStringLiteral("dlgSearch %1").arg(mode),
                                  QStringLiteral("dlgNewPic %1").arg(mode), "SetCaption focus 1"}));
    EXPECT_EQ(log.lines().last(), qMakePair(mode ? QStringLiteral("Switching to admin mode")
                                                 : QStringLiteral("Switching to user mode"),
                                            LOG_INFO));
  }
}

}  // namespace
}  // namespace shell

namespace shell {
namespace {

// The zoom button and the recent-file entry are both tried while busy: the zoom text must stay and
// setDB must stay empty. The same zoom click after Release moves 100 % to 105 %, so the earlier
// silence came from the busy state and not from a dead button.
TEST_F(Busy, ClicksWhileBusyReachNothing) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  viewer->Zoom().cmbZoom->setText("100 %");
  OccupiedScope busy(window.get(), false);
  QTest::mouseClick(button(kActionZoomIn), Qt::LeftButton);
  EXPECT_EQ(viewer->Zoom().cmbZoom->text(), "100 %");
  CMRU().AddItem("/archive/Other.dat");
  dispatcher->MRUClicked(1);
  EXPECT_TRUE(setDB.isEmpty());
  busy.Release();
  QTest::mouseClick(button(kActionZoomIn), Qt::LeftButton);
  EXPECT_EQ(viewer->Zoom().cmbZoom->text(), "105 %");
}

// The import operation queues a settings command and pumps events inside its busy scope, so the
// second command arrives while the first is still running.
TEST_F(Busy, ASecondCommandWhileOnePumpsMessagesStartsNothing) {
  int settingsMade = 0;
  DispatchHooks h;
  h.owner = window.get();
  // Counts the requests and returns no dialog, so nothing modal can block the test.
  h.MakeSettings = [&](QWidget*) {
    ++settingsMade;
    return std::unique_ptr<QDialog>();
  };
  Dispatcher d(h);
  int nested = 0;
  d.Register(kActionImport, [&] {
    OccupiedScope busy(window.get());
    // Work that pumps messages: a command arriving meanwhile finds the busy state.
    QMetaObject::invokeMethod(
        &d, [&] { ++nested, d.Action(kActionSettings); }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
  });
  d.Action(kActionImport);
  // One nested call proves that the queued command was delivered; zero settings dialogs prove that
  // it was refused. The later direct call makes one, so the hook itself is reachable.
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(settingsMade, 0);
  EXPECT_FALSE(g_bOccupied);
  d.Action(kActionSettings);
  EXPECT_EQ(settingsMade, 1);
}

// A close by the user during a waiting request is held back: QueryUnload returns true, sends
// answer 3 and ends the wait, which also hides bands 7 and 8. The second close finds no wait and
// must not answer again.
TEST_F(Busy, UserClosingWhileARequestWaitsAnswersThree) {
  build(true);
  const QueryUnloadHooks wait{[this](int a) { answers << a; },
                              [this](bool b) { dispatcher->SetWaitState(b); }};
  dispatcher->SetWaitState(true);
  // Reads the wait flag as it stands here, so SetWaitState(true) has to come first.
  const CloseState state{true, true, g_bEcfWaitState};
  EXPECT_TRUE(QueryUnload(vbFormControlMenu, state, wait));
  EXPECT_EQ(answers, QList<int>{3});
  EXPECT_FALSE(g_bEcfWaitState);
  EXPECT_FALSE(bars->CoolBar()->BandVisible(7));
  EXPECT_FALSE(bars->CoolBar()->BandVisible(8));
  // The next close goes ahead.
  EXPECT_FALSE(QueryUnload(vbFormControlMenu, {true, true, g_bEcfWaitState}, wait));
  EXPECT_EQ(answers, QList<int>{3});
}

}  // namespace
}  // namespace shell
