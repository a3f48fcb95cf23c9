// Kept apart from ECF::MoveFolder: the reader places nodes too, but moves
// no folder, and links only what it uses.
#include "folders/ecf_move_folder_tree.h"

#include <QTreeWidget>

#include "folders/node_order.h"

namespace folders {

void MoveNodeUnder(QTreeWidget* tv, QTreeWidgetItem* node, QTreeWidgetItem* parent) {
  if (node == nullptr || parent == nullptr || node->parent() == parent) return;
  for (const QTreeWidgetItem* p = parent; p != nullptr; p = p->parent())
    if (p == node) return;  // never under itself
  PutAmongChildren(tv, node, parent);
}

}  // namespace folders
