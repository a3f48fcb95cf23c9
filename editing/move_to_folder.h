#pragma once
// The database side of moving documents and folders under another folder:
// their Parent is rewritten, a document with all its follow-up pages. The
// window repairs its tree and lists from the outcome.

#include <QList>
#include <cstdint>

namespace dao {
class Database;
}

namespace editing {

enum class MoveOutcome {
  Moved,
  Refused,       // into itself or its own subtree: "Cannot move subfolder!" was logged
  AlreadyThere,  // every row of the item already lay in the destination
};

// The folder src under dest (0: the top level). Refused, with the red line
// "Cannot move subfolder!", when src is dest or one of its ancestors;
// otherwise logs "Move [src] to [dest]" and writes Parent. Throws
// dao::DaoError when the row cannot be read or written.
MoveOutcome MoveFolderRowTo(dao::Database& db, std::int32_t src, std::int32_t dest);

// One list item, the row src and its follow-up pages ("MC" + src), under
// dest. Refused as above; otherwise logs "Move [src] to [dest]" and writes
// Parent of every row not yet in dest, all in one transaction: a failing
// write leaves every row where it was. AlreadyThere when no row needed to
// move. movedFolders receives the folder rows it moved. Throws
// dao::DaoError.
struct ItemMove {
  MoveOutcome outcome = MoveOutcome::Moved;
  QList<std::int32_t> movedFolders;
};
ItemMove MoveItemRowsTo(dao::Database& db, std::int32_t src, std::int32_t dest);

}  // namespace editing
