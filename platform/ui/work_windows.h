#pragma once
// Whether the windows that report work (progress and wait windows, the
// recognition library's window, the scanner's) may appear, and whether the
// program may take the keyboard focus now. One rule per process: the program
// installs it, and every such window asks it when it comes up, those of the
// libraries loaded into the program too. That is why this is a shared
// library of its own in the program folder. User-interface thread only.

#include <functional>

class QWidget;

namespace ui {

struct WorkWindowPermission {
  // False: the window stays hidden; the work it reports, and its Cancel
  // state, go on as if it were shown.
  bool appear = true;
  // False: the window appears without being activated or raised, and no
  // window of the program is activated or raised for the work.
  bool takeFocus = true;
};

using WorkWindowRule = std::function<WorkWindowPermission()>;

// Replaces the rule; an empty one (the default) lets every work window
// appear and take the focus.
void SetWorkWindowRule(WorkWindowRule rule);
// The rule's answer now. A window that may not appear takes no focus either.
WorkWindowPermission WorkWindowsPermitted();
// Whether the program may activate or raise one of its windows now.
bool MayTakeFocus();

// Shows a window of work as the rule permits: not at all, without being
// activated or raised, or shown and raised as before. True when it is shown.
bool ShowWorkWindow(QWidget& window);

}  // namespace ui
