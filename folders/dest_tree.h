#pragma once
// The destination chooser's folder tree: the same nodes as the main tree
// (keys "FK" + id in the first column's Qt::UserRole + 1, the root "FK0" with the
// database file name, a placeholder "DK" + id under a folder whose children
// are not loaded yet), loaded branch by branch.

#include <QString>
#include <cstdint>

class QTreeWidget;
class QTreeWidgetItem;

namespace dao {
class Database;
}

namespace folders {

QString NodeKey(const QTreeWidgetItem* node);
QTreeWidgetItem* FindNode(const QTreeWidget* tree, const QString& key);
// The node of folder id ("FK" + id), or nullptr.
QTreeWidgetItem* GetDestNode(const QTreeWidget* tree, std::int32_t id);

// Makes the node of folder id exist, loading the root and each ancestor's
// branch on the way, then loads id's own children (again with bReload).
// bMakeVisible expands the ancestors and scrolls the node into view. The
// node, or nullptr when the folder or a link of its chain is missing or
// loops. Throws dao::DaoError.
QTreeWidgetItem* AddDestNode(QTreeWidget* tree, dao::Database& db, std::int32_t id,
                             bool bMakeVisible, bool bReload);

// The node texts from the root down, joined by "\".
QString FullPath(const QTreeWidgetItem* node);

// Puts node's children in the database's name order.
void SortDestChildren(QTreeWidgetItem* node);

}  // namespace folders
