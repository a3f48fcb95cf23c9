// Kept apart from ECF::MoveFolder: the reader places nodes too, but moves
// no folder, and links only what it uses.
#include "folders/ecf_move_folder_tree.h"

#include <QTreeWidget>

#include "folders/folder_tree_data.h"

namespace folders {

void MoveNodeUnder(QTreeWidget* tv, QTreeWidgetItem* node, QTreeWidgetItem* parent) {
  if (node == nullptr || parent == nullptr || node->parent() == parent) return;
  for (const QTreeWidgetItem* p = parent; p != nullptr; p = p->parent())
    if (p == node) return;  // never under itself
  if (QTreeWidgetItem* from = node->parent()) {
    from->takeChild(from->indexOfChild(node));
  } else {
    tv->takeTopLevelItem(tv->indexOfTopLevelItem(node));
  }
  int lo = 0;
  int hi = parent->childCount();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (CompareFolderNames(parent->child(mid)->text(0), node->text(0)) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  parent->insertChild(lo, node);
}

}  // namespace folders
