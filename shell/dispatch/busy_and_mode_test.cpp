// The busy state's scope guard and SetUserMode on real parts.

#include <QDialog>
#include <QLineEdit>
#include <stdexcept>

#include "shell/dispatch/dispatch_fixture.h"
#include "shell/dispatch/occupied_scope.h"
#include "shell/dispatch/user_mode.h"

namespace shell {
namespace {

using Busy = DispatchFixture;

TEST_F(Busy, ScopeClearsOnEveryPathAndOwnedWindowsStayUsable) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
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
  try {
    OccupiedScope busy(window.get());
    throw std::runtime_error("failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(g_bOccupied);
  EXPECT_TRUE(IsMainWindowEnabled(window.get()));
  {
    OccupiedScope busy(window.get());
    busy.Release();
    EXPECT_FALSE(g_bOccupied);
    OccupiedScope again(window.get());
    EXPECT_TRUE(g_bOccupied);
  }
  EXPECT_FALSE(g_bOccupied);
}

TEST_F(Busy, HiddenWindowAndAWindowGoneMeanwhile) {
  {
    OccupiedScope busy(window.get());
    EXPECT_FALSE(IsMainWindowEnabled(window.get()));
  }
  EXPECT_TRUE(IsMainWindowEnabled(window.get()));
  EXPECT_EQ(QApplication::focusWidget(), nullptr);  // hidden: no focus
  auto doomed = std::make_unique<QWidget>();
  {
    OccupiedScope busy(doomed.get());
    doomed.reset();
  }
  EXPECT_FALSE(g_bOccupied);
}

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
  h.dlgNewFolder = [&](bool) { throw std::runtime_error("not loaded"); };
  h.dlgSearch = [&](bool m) { order << QStringLiteral("dlgSearch %1").arg(m); };
  h.dlgNewPic = [&](bool m) {
    order << QStringLiteral("dlgNewPic %1").arg(m);
    other->setFocus();
  };
  h.SetCaption = [&] {
    order << QStringLiteral("SetCaption focus %1").arg(QApplication::focusWidget() != other);
  };
  bool m_bAdminMode = true;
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
