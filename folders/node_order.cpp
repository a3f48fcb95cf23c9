/*
 * Finds a node's place among sorted siblings by binary search and moves it there.
 */
#include "folders/node_order.h"

#include <QTreeWidget>

#include "folders/folder_tree_data.h"

namespace folders {

int SortedChildIndex(const QTreeWidgetItem* parent, const QString& name) {
  int lo = 0;
  int hi = parent->childCount();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    // Equal names count as before the new one: B into A, B, B, C gets index 3.
    if (CompareFolderNames(parent->child(mid)->text(0), name) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

void PutAmongChildren(QTreeWidget* tv, QTreeWidgetItem* node, QTreeWidgetItem* parent) {
  if (QTreeWidgetItem* from = node->parent())
    from->takeChild(from->indexOfChild(node));
  else
    tv->takeTopLevelItem(tv->indexOfTopLevelItem(node));
  // Searched only after the node is detached, so it never counts itself.
  parent->insertChild(SortedChildIndex(parent, node->text(0)), node);
}

}  // namespace folders
