#pragma once
// Choosing an entry of an open pop-up menu as the menu itself does on a
// click: it closes, then the entry's action is triggered. Simulated keys
// and clicks reach an offscreen pop-up unreliably on a busy machine (the
// menu stayed open with its entry unchosen, now and then), and what the
// tests check is what the chosen entry does, not Qt's menu handling.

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
