#pragma once
// The folder tree's pop-up menu: a right press on a node marks it (the
// tree's drop highlight while the menu is open) and shows migPopup2 there;
// each item of the menu first opens the marked folder (Opening), then runs
// its own command, only on that folder. The mark is cleared when the menu
// has closed.

#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace shell {

struct FolderPopupHooks {
  QTreeWidget* tvFolders = nullptr;
  std::function<QMenu*()> menu;                       // migPopup2
  std::function<QAction*(const QString& name)> item;  // an item of the menus by name
  // Shows the menu at a global point until it closes; absent: QMenu::exec.
  std::function<void(QMenu*, const QPoint&)> popUp;
  // The NodeClick handling of the tree.
  std::function<void(QTreeWidgetItem*)> nodeClick;
  // The key of the folder the document list shows.
  std::function<QString()> shownFolderKey;
  // Marks the tree as the control the item's command acts on (the main
  // window's focus flags).
  std::function<void()> treeActs;
};

class FolderPopup : public QObject {
 public:
  explicit FolderPopup(FolderPopupHooks hooks, QObject* parent = nullptr);
  ~FolderPopup() override;

  // The node a right press at `pos` (viewport coordinates) acts on: the
  // node there, else the first one found along the row.
  QTreeWidgetItem* NodeForPress(const QPoint& pos) const;
  // The right press: the node marked and the menu shown; false when no node
  // is there.
  bool RightPress(const QPoint& pos);
  // The protocol run before each item: the marked node becomes the selected
  // one and is opened, the tree becomes the control the command acts on, and
  // the mark goes. False without a mark, when the marked folder was found
  // gone as it was opened (its node left the tree), and when it could not be
  // opened: another program's hold that refused it is told once, in the
  // words of the item's command (`itemName`).
  bool Opening(const QString& itemName);

  // What the item's command says when the hold kept its folder from
  // opening, before the hold's own sentence.
  static QString NotDoneText(const QString& itemName);

  const QString& MarkedKey() const { return marked_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FolderPopupHooks h_;
  QString marked_;
};

}  // namespace shell
