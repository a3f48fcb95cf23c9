#pragma once
// Choosing an entry of an open pop-up menu as the menu itself does on a
// click: it closes, then the entry's action is triggered, while the
// window's focus has not come back yet. What the tests check is what the
// chosen entry does, not which entry Qt's key handling makes current.

#include <QAction>
#include <QMenu>

namespace testsupport {

inline void ChooseMenuEntry(QMenu* menu, QAction* entry) {
  if (entry->menu()) {
    menu->setActiveAction(entry);  // opens the sub-menu
    return;
  }
  menu->hide();
  entry->trigger();
}

}  // namespace testsupport
