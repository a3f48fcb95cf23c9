#include "platform/ui/work_windows.h"

#include <QWidget>
#include <QWindow>
#include <utility>

namespace ui {
namespace {

WorkWindowRule& rule() {
  static WorkWindowRule r;
  return r;
}

}  // namespace

void SetWorkWindowRule(WorkWindowRule r) { rule() = std::move(r); }

WorkWindowPermission WorkWindowsPermitted() {
  if (!rule()) return {};
  WorkWindowPermission permission = rule()();
  if (!permission.appear) permission.takeFocus = false;
  return permission;
}

bool MayTakeFocus() { return WorkWindowsPermitted().takeFocus; }

bool ShowWorkWindow(QWidget& window) {
  const WorkWindowPermission permission = WorkWindowsPermitted();
  if (!permission.appear) return false;
  // Read by the platform when the window is mapped: a window manager then
  // leaves the focus where it is (the window's user time is 0). The widget
  // hands the attribute to its native window only when it makes one, so a
  // window made earlier (given its owner, say) is told directly.
  window.setAttribute(Qt::WA_ShowWithoutActivating, !permission.takeFocus);
  if (QWindow* native = window.windowHandle())
    native->setProperty("_q_showWithoutActivating", !permission.takeFocus);
  // A modal window is activated as it comes up (and the window below it
  // when it goes), whatever the attribute says: one that may not take the
  // focus comes up without its modality, and has it back at a later show.
  const char* const kModality = "sortavoWorkWindowModality";
  if (!window.property(kModality).isValid()) window.setProperty(kModality, int(window.windowModality()));
  window.setWindowModality(permission.takeFocus ? Qt::WindowModality(window.property(kModality).toInt())
                                                : Qt::NonModal);
  window.show();
  if (permission.takeFocus) window.raise();
  return true;
}

}  // namespace ui
