#pragma once
// Choosing an entry of an open pop-up menu the way a user's click does.
// Setting the menu's current entry and pressing Return is not enough: the
// pop-up appearing under the pointer can bring a hover that changes the
// current entry between the two, and the key then acts on nothing. A
// click acts on the entry under it.

#include <QAction>
#include <QMenu>
#include <QTest>

namespace testsupport {

inline void ClickMenuEntry(QMenu* menu, QAction* entry) {
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
}

}  // namespace testsupport
