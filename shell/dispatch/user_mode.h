#pragma once
// frmMain.SetUserMode: admin mode (every command) or user mode (a reduced
// set, list-only name boxes) applied to the toolbars, the menus, four
// dialogs and the caption. Every caller passes the mode in force, so the
// call re-applies it.

#include <QPointer>
#include <functional>

class QWidget;

namespace shell {

class MainMenus;
class MainToolbars;

struct UserModeHooks {
  QPointer<QWidget> window;  // the main window, focused when enabled and visible
  std::function<void(bool)> SetToolbars;
  std::function<void(bool)> SetMenus;
  // The four dialogs in this order; each dialog fills its own.
  std::function<void(bool)> dlgEdit;
  std::function<void(bool)> dlgNewFolder;
  std::function<void(bool)> dlgSearch;
  std::function<void(bool)> dlgNewPic;
  std::function<void()> SetCaption;
};

// SetToolbars and SetMenus of the real parts.
void UseParts(UserModeHooks& hooks, MainToolbars* toolbars, MainMenus* menus);

// Stores the mode in `m_bAdminMode`, logs it, and applies it; every step on
// its own, an empty hook is passed over.
void SetUserMode(bool& m_bAdminMode, bool bAdminMode, const UserModeHooks& hooks);

}  // namespace shell
