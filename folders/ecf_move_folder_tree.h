#pragma once
// ECF.MoveFolder: one folder moved under another in the database, and the
// main window's folder tree repaired to match by which of the two nodes it
// holds and whether they can be seen. The tree's drop calls it without
// opening the moved folder; the command server's folder move with the
// client's reload flag.

#include <cstdint>

class QTreeWidgetItem;

class QTreeWidget;

namespace folders {
class MainFolders;

// Puts node (with its subtree) among parent's children in name order.
void MoveNodeUnder(QTreeWidget* tv, QTreeWidgetItem* node, QTreeWidgetItem* parent);

}  // namespace folders

namespace ECF {

// The node itself when it can be seen (every ancestor expanded), else its
// nearest ancestor that can; nullptr when none can or node is nullptr.
QTreeWidgetItem* FirstVisibleParentNode(QTreeWidgetItem* node);

// Moves folder nId under nDestId (0: the top level) in the folder part's
// database: 15 when refused (MoveFolderRow's rules, or no database), 0 when
// moved or already there (the tree is then left as it is). After a move
// the tree shows it: the moved node goes under the destination's when both
// can be seen, a branch not on show is reloaded and collapsed again, a
// moved node whose destination is not in the tree leaves it. With bOpen
// and another folder on show the moved folder is opened; otherwise the
// node of the folder on show is selected again. Database errors while
// writing the row are thrown (dao::DaoError) before the tree changes.
int MoveFolder(folders::MainFolders& part, std::int32_t nId, std::int32_t nDestId, bool bOpen);

}  // namespace ECF
