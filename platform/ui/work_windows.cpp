#include "platform/ui/work_windows.h"

#include <QWidget>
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
  // leaves the focus where it is (the window's user time is 0).
  window.setAttribute(Qt::WA_ShowWithoutActivating, !permission.takeFocus);
  window.show();
  if (permission.takeFocus) window.raise();
  return true;
}

}  // namespace ui
