/*
 * Applies admin or user mode through a set of replaceable hooks. SetUserMode stores and logs the
 * mode, runs the toolbar, menu and dialog hooks in turn, then focuses the main window and
 * refreshes the caption; UseParts supplies the first two hooks. An exception from one hook does
 * not keep the later ones from running.
 */
#include "shell/dispatch/user_mode.h"

#include <QWidget>

#include "foundations/log_writer.h"
#include "platform/ui/work_windows.h"
#include "shell/bars/main_toolbars.h"
#include "shell/menus/main_menus.h"
#include "foundations/program_state/occupied.h"

namespace shell {
namespace {

void step(const std::function<void(bool)>& hook, bool mode) {
  if (!hook) return;
  try {
    hook(mode);
  } catch (...) {
    // A dialog or part that fails does not stop the others.
  }
}

}  // namespace

void UseParts(UserModeHooks& hooks, MainToolbars* toolbars, MainMenus* menus) {
  // The hooks may outlive both parts; a QPointer turns null when its object is destroyed, and the
  // call then does nothing.
  QPointer<MainToolbars> bars(toolbars);
  QPointer<MainMenus> items(menus);
  hooks.SetToolbars = [bars](bool mode) {
    if (bars) bars->SetToolbars(mode);
  };
  hooks.SetMenus = [items](bool mode) {
    if (items) items->SetMenus(mode);
  };
}

void SetUserMode(bool& m_bAdminMode, bool bAdminMode, const UserModeHooks& hooks) {
  m_bAdminMode = bAdminMode;
  User::WriteLog(m_bAdminMode ? QStringLiteral("Switching to admin mode")
                              : QStringLiteral("Switching to user mode"),
                 true, LOG_INFO);
  step(hooks.SetToolbars, bAdminMode);
  step(hooks.SetMenus, bAdminMode);
  step(hooks.dlgEdit, bAdminMode);
  step(hooks.dlgNewFolder, bAdminMode);
  step(hooks.dlgSearch, bAdminMode);
  step(hooks.dlgNewPic, bAdminMode);
  if (QWidget* w = hooks.window.data();
      w != nullptr && IsMainWindowEnabled(w) && w->isVisible() && ui::MayTakeFocus()) {
    w->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
  }
  if (hooks.SetCaption) {
    try {
      hooks.SetCaption();
    } catch (...) {
    }
  }
}

}  // namespace shell
