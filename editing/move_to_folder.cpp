#include "editing/move_to_folder.h"

#include "database/document_kind.h"
#include "database/folder_stands.h"
#include "database/store_transaction.h"
#include "folders/folder_ancestry.h"
#include "folders/folder_paths.h"
#include "foundations/log_writer.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/row_reader.h"

namespace editing {

namespace {

bool RefusedAsSubfolder(dao::Database& db, std::int32_t src, std::int32_t dest) {
  if (!folders::TreeIDIsParent(db, src, dest)) return false;
  User::WriteLog(QStringLiteral("Cannot move subfolder!"), true, LOG_ERROR);
  return true;
}

void LogMove(std::int32_t src, std::int32_t dest) {
  User::WriteLog(QStringLiteral("Move [%1] to [%2]").arg(src).arg(dest), true, LOG_INFO);
}

QVariant ParentValue(std::int32_t dest) { return dest > 0 ? QVariant(dest) : QVariant(); }

bool InDestination(const QVariant& parent, std::int32_t dest) {
  const bool atTop = parent.isNull() || !parent.isValid() || parent.toInt() == 0;
  return dest > 0 ? (!atTop && parent.toInt() == dest) : atTop;
}

struct RowMove {
  bool found = false;
  bool already = false;
  bool folder = false;
};

// Moves the row id to dest unless it is there already.
RowMove MoveRow(dao::Database& db, std::int32_t id, std::int32_t dest) {
  RowMove r;
  QVariant parent;
  {
    dao::RowReader row = db.readRows(QStringLiteral("SELECT Parent, IsFolder FROM Folders WHERE ID = ?1"), {id});
    if (!row.next()) return r;
    r.found = true;
    r.folder = row.boolean(1);
    if (!row.isNull(0)) parent = QVariant(qint32(row.integer(0)));
  }
  if (InDestination(parent, dest)) {
    r.already = true;
    return r;
  }
  if (db.execute(QStringLiteral("UPDATE Folders SET Parent = ?1 WHERE ID = ?2"), {ParentValue(dest), id}) == 0)
    throw dao::DaoError(dao::err::RecordDeleted, QStringLiteral("The row was deleted meanwhile."));
  return r;
}

// Row id to dest unless it lies there already or is gone, in one
// statement; true when it moved.
bool MoveUnlessThere(dao::Database& db, std::int32_t id, std::int32_t dest) {
  if (dest > 0)
    return db.execute(
               QStringLiteral("UPDATE Folders SET Parent = ?1 WHERE ID = ?2 AND (Parent IS NULL OR Parent <> ?1)"),
               {dest, id}) > 0;
  return db.execute(
             QStringLiteral("UPDATE Folders SET Parent = NULL WHERE ID = ?1 AND Parent IS NOT NULL AND Parent <> 0"),
             {id}) > 0;
}

QList<std::int32_t> LookUpPages(dao::Database& db, std::int32_t head) {
  QList<std::int32_t> pages;
  dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT ID FROM Folders WHERE Template1 = ?1"),
                                       {archive::multipageFollowTemplate(head)});
  for (; !rs.eof(); rs.moveNext()) pages.append(rs.value(QStringLiteral("ID")).toInt());
  return pages;
}

}  // namespace

MoveOutcome MoveFolderRowTo(dao::Database& db, std::int32_t src, std::int32_t dest) {
  MoveOutcome outcome = MoveOutcome::Moved;
  // The destination is looked at inside the write: a folder another
  // program deletes meanwhile is either still there at the commit, or the
  // move is refused.
  database::InTransaction(db, [&] {
    archive::RequireFolderStands(db, dest);
    if (RefusedAsSubfolder(db, src, dest)) {
      outcome = MoveOutcome::Refused;
      return;
    }
    LogMove(src, dest);
    dao::Recordset rs =
        db.openRecordset(QStringLiteral("SELECT Parent FROM Folders WHERE ID = ?1"), {src});
    if (rs.eof()) {
      outcome = MoveOutcome::Gone;
      return;
    }
    rs.edit();
    rs.setValue(QStringLiteral("Parent"), ParentValue(dest));
    rs.update();
  });
  return outcome;
}

FollowUpPages FollowUpPages::Load(dao::Database& db) {
  FollowUpPages pages;
  dao::RowReader row =
      db.readRows(QStringLiteral("SELECT ID, Template1 FROM Folders WHERE Template1 LIKE 'MC*'"));
  while (row.next()) pages.add(qint32(row.integer(0)), row.text(1));
  return pages;
}

void FollowUpPages::add(std::int32_t id, const QString& template1) {
  // What a look-up of Template1 = "MC" + the head's id finds: the archive
  // compares text without regard to case ("mc12" is found), but "MC012"
  // is no page of 12.
  if (!template1.startsWith(QLatin1String("MC"), Qt::CaseInsensitive)) return;
  bool ok = false;
  const std::int32_t head = template1.mid(2).toInt(&ok);
  if (ok && template1.compare(archive::multipageFollowTemplate(head), Qt::CaseInsensitive) == 0)
    byHead_[head].append(id);
}

namespace {

// One item's rows in a level of their own; `refused` tells a move into the
// item's own subtree, `pages` gives a document's follow-up pages.
template <typename Refused, typename Pages>
ItemMove MoveItem(dao::Database& db, std::int32_t src, std::int32_t dest, Refused&& refused, Pages&& pages) {
  ItemMove move;
  // All rows of the item move together or none does: a document split
  // between two folders would hide its later pages from both lists, and
  // deleting one folder would take the pages lying there.
  database::InTransaction(db, [&] {
    if (refused()) {
      User::WriteLog(QStringLiteral("Cannot move subfolder!"), true, LOG_ERROR);
      move.outcome = MoveOutcome::Refused;
      return;
    }
    LogMove(src, dest);
    const RowMove head = MoveRow(db, src, dest);
    if (!head.found) {
      move.outcome = MoveOutcome::Gone;
      return;
    }
    if (head.already) move.outcome = MoveOutcome::AlreadyThere;
    else if (head.folder) move.movedFolders.append(src);
    if (head.folder) return;  // folders have no pages
    for (std::int32_t page : pages()) MoveUnlessThere(db, page, dest);
  });
  return move;
}

}  // namespace

ItemMove MoveItemRowsTo(dao::Database& db, std::int32_t src, std::int32_t dest,
                        const FollowUpPages* pages) {
  return MoveItem(
      db, src, dest,
      [&] {
        archive::RequireFolderStands(db, dest);
        return folders::TreeIDIsParent(db, src, dest);
      },
      [&] { return pages ? pages->of(src) : LookUpPages(db, src); });
}

MoveDestination MoveDestination::Check(dao::Database& db, std::int32_t dest) {
  archive::RequireFolderStands(db, dest);
  MoveDestination d;
  d.id_ = dest;
  const QList<std::int32_t> ancestry = folders::GetFolderAncestry(db, dest, false).ids;
  d.refused_ = QSet<std::int32_t>(ancestry.begin(), ancestry.end());
  // One pass finds the follow-up pages (Template1 has no index) and, as
  // they are few, the folders.
  dao::RowReader row = db.readRows(
      QStringLiteral("SELECT ID, Template1, IsFolder FROM Folders WHERE IsFolder OR Template1 LIKE 'MC*'"));
  while (row.next()) {
    const std::int32_t id = qint32(row.integer(0));
    if (row.boolean(2)) d.folders_.insert(id);
    if (!row.isNull(1)) d.pages_.add(id, row.text(1));
  }
  return d;
}

ItemMove MoveItemRowsTo(dao::Database& db, std::int32_t src, const MoveDestination& dest) {
  ItemMove move;
  database::InTransaction(db, [&] {
    if (dest.refuses(src)) {
      User::WriteLog(QStringLiteral("Cannot move subfolder!"), true, LOG_ERROR);
      move.outcome = MoveOutcome::Refused;
      return;
    }
    LogMove(src, dest.id());
    // The row moves unless it lies there already: one statement, and a
    // look at the row only when it did not change.
    if (!MoveUnlessThere(db, src, dest.id())) {
      if (!db.readRows(QStringLiteral("SELECT ID FROM Folders WHERE ID = ?1"), {src}).next()) {
        move.outcome = MoveOutcome::Gone;
        return;
      }
      move.outcome = MoveOutcome::AlreadyThere;
    } else if (dest.isFolder(src)) {
      move.movedFolders.append(src);
    }
    if (dest.isFolder(src)) return;  // folders have no pages
    for (std::int32_t page : dest.pages().of(src)) MoveUnlessThere(db, page, dest.id());
  });
  return move;
}

}  // namespace editing
