#pragma once
// Folder nodes among their siblings in name order: after every sibling that
// does not sort behind them, the database's order (CompareFolderNames), for
// nodes added, moved or renamed after the first load too.

class QString;
class QTreeWidget;
class QTreeWidgetItem;

namespace folders {

// The index a child named `name` takes among parent's children.
int SortedChildIndex(const QTreeWidgetItem* parent, const QString& name);

// Takes node (with its subtree) out of where it is and puts it among
// parent's children in name order. Parent must be neither node nor below it.
void PutAmongChildren(QTreeWidget* tv, QTreeWidgetItem* node, QTreeWidgetItem* parent);

}  // namespace folders
