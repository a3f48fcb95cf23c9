#pragma once
// The database side of moving documents and folders under another folder:
// their Parent is rewritten, a document with all its follow-up pages. The
// window repairs its tree and lists from the outcome.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>

namespace dao {
class Database;
}

namespace editing {

enum class MoveOutcome {
  Moved,
  Refused,       // into itself or its own subtree: "Cannot move subfolder!" was logged
  AlreadyThere,  // the item's own row already lay in the destination
  Gone,          // the item's row no longer exists: nothing was written
};

// The folder src under dest (0: the top level), in one transaction with
// the look at dest. Refused, with the red line "Cannot move subfolder!",
// when src is dest or one of its ancestors; otherwise logs "Move [src] to
// [dest]" and writes Parent. Throws dao::DaoError when the row cannot be
// read or written, or when dest is gone (nothing moves then).
MoveOutcome MoveFolderRowTo(dao::Database& db, std::int32_t src, std::int32_t dest);

// The follow-up pages ("MC" + head id) of every multipage document, read in
// one pass: a move of many items then looks each one up instead of scanning
// the table per item (Template1 has no index).
class FollowUpPages {
 public:
  static FollowUpPages Load(dao::Database& db);
  QList<std::int32_t> of(std::int32_t head) const { return byHead_.value(head); }
  // Row id, of Template1 template1: a follow-up page when that names its head.
  void add(std::int32_t id, const QString& template1);

 private:
  QHash<std::int32_t, QList<std::int32_t>> byHead_;
};

// One list item, the row src and its follow-up pages, under dest. Refused
// as above; otherwise logs "Move [src] to [dest]" and writes Parent of
// every row not yet in dest, all in one transaction: a failing write
// leaves every row where it was. AlreadyThere when src itself already lay
// in dest (stray pages of it elsewhere are still gathered in, so that the
// document is never split). movedFolders receives the folder rows it
// moved. pages, when given, names the follow-up pages; otherwise they are
// looked for. Throws dao::DaoError, also when dest is gone.
struct ItemMove {
  MoveOutcome outcome = MoveOutcome::Moved;
  QList<std::int32_t> movedFolders;
};
ItemMove MoveItemRowsTo(dao::Database& db, std::int32_t src, std::int32_t dest,
                        const FollowUpPages* pages = nullptr);

// The destination of a move of many items, looked at once inside the
// move's own transaction (which holds the write lock: nothing else changes
// the tree meanwhile, and no item it lets through can be one of the
// destination's ancestors): that it is a folder, the folders a move into
// it is refused for (itself and its ancestors), and the follow-up pages of
// every multipage document. Per item that saved three look-ups of the
// tree, which cost more than the move itself.
class MoveDestination {
 public:
  // Throws dao::DaoError 3021 when dest (above 0) is no folder row
  // (archive::RequireFolderStands): a move into a folder deleted meanwhile
  // would leave rows pointing nowhere.
  static MoveDestination Check(dao::Database& db, std::int32_t dest);
  std::int32_t id() const { return id_; }
  bool refuses(std::int32_t src) const { return refused_.contains(src); }
  const FollowUpPages& pages() const { return pages_; }
  bool isFolder(std::int32_t id) const { return folders_.contains(id); }

 private:
  std::int32_t id_ = 0;
  QSet<std::int32_t> refused_;
  QSet<std::int32_t> folders_;
  FollowUpPages pages_;
};

// MoveItemRowsTo into a destination checked once for all items.
ItemMove MoveItemRowsTo(dao::Database& db, std::int32_t src, const MoveDestination& dest);

}  // namespace editing
