#pragma once
// What the folder tree needs of the database: a folder's chain from the top
// level down, its child folders in the database's order, and which children
// get a placeholder (they have child folders that are not loaded yet). The
// tree widgets build their nodes from these answers.

#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace dao {
class Database;
}

namespace folders {

struct FolderNodeRow {
  std::int32_t id = 0;
  std::int32_t parent = 0;  // 0 for a top-level folder
  QString name;             // empty for Null
  bool hasChildren = false;  // ChildFolders only: it has child folders of its own
};

// The chain that leads to folder id: the top-level folder first, id last.
// Missing: a folder of the chain has no folder row (the tree shows the box
// "Critical error while opening folder: parent does not exist!"). Loop: a
// Parent leads back to a folder met already (red log line); the tree treats
// it as a missing row.
struct FolderChain {
  enum Status { Ok, Missing, Loop };
  Status status = Ok;
  QList<FolderNodeRow> rows;
};
// The tree's box for a chain that is Missing or Loop.
inline constexpr char kMissingParentText[] =
    "Critical error while opening folder: parent does not exist!";
// id 0 gives an empty chain. Throws dao::DaoError when a query fails.
FolderChain GetFolderChain(dao::Database& db, std::int32_t id);

// The child folders of id (0: the top-level folders) ordered by name as the
// database orders it, each with whether it has child folders, in one query.
// Throws dao::DaoError.
QList<FolderNodeRow> ChildFolders(dao::Database& db, std::int32_t id);

// COUNT of the child folders of id (one folder alone; a load reads it for all
// children from ChildFolders). Throws dao::DaoError.
std::int64_t ChildFolderCount(dao::Database& db, std::int32_t id);

// The nodes one load of folder id's children adds, in the database's order,
// and the children that then need a placeholder. hasNode tells whether the
// tree holds "FK" + an id; hasChildren whether that node has child nodes.
// When the first child has a node already and reload is false the children
// count as loaded: nothing is added or counted. Children whose id is in
// guard (the folder itself and its ancestors: a damaged database) are left
// out with a red log line. Throws dao::DaoError.
struct ChildLoad {
  QList<FolderNodeRow> add;
  QList<std::int32_t> placeholders;
  QList<std::int32_t> listed;  // the children walked, in order
};
ChildLoad PlanChildLoad(dao::Database& db, std::int32_t id, bool reload,
                        const std::function<bool(std::int32_t)>& hasNode,
                        const std::function<bool(std::int32_t)>& hasChildren,
                        const QSet<std::int32_t>& guard = {});

// A child node of a loaded branch as the tree shows it.
struct ShownChild {
  enum Children { None, Placeholder, Loaded };
  std::int32_t id = 0;
  QString text;
  Children children = None;  // only the placeholder, its child folders, or none
};

// What reading folder id's children as the archive holds them now changes
// in the tree, whatever another program did meanwhile. `shown` are the
// nodes under id's node now; `elsewhere` tells of a node of a child folder
// that lies under another node (the folder was moved here). Children whose
// id is in guard are left out as PlanChildLoad leaves them out.
// Throws dao::DaoError.
struct ChildSync {
  QList<std::int32_t> gone;          // nodes of folders no longer below id
  QList<FolderNodeRow> add;          // folders without a node, in the database's order
  QList<FolderNodeRow> moveHere;     // folders whose node lies elsewhere
  QList<FolderNodeRow> renamed;      // nodes (shown or moved here) whose text is not the name
  QList<std::int32_t> placeholders;  // folders with child folders whose node shows none
  QList<std::int32_t> bare;          // folders whose placeholder goes: no child folders now
};
ChildSync PlanChildSync(dao::Database& db, std::int32_t id, const QList<ShownChild>& shown,
                        const std::function<std::optional<ShownChild>(std::int32_t)>& elsewhere,
                        const QSet<std::int32_t>& guard = {});

// The database's text order (Dutch, blind to case): <0, 0 or >0. Nodes added
// after a load are put in place by it, so the tree keeps the order the
// database gives.
int CompareFolderNames(const QString& a, const QString& b);

}  // namespace folders
