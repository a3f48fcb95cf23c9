#include "editing/move_to_folder.h"

#include "database/document_kind.h"
#include "folders/folder_paths.h"
#include "foundations/log_writer.h"
#include "platform/dao/database.h"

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

}  // namespace

MoveOutcome MoveFolderRowTo(dao::Database& db, std::int32_t src, std::int32_t dest) {
  if (RefusedAsSubfolder(db, src, dest)) return MoveOutcome::Refused;
  LogMove(src, dest);
  dao::Recordset rs =
      db.openRecordset(QStringLiteral("SELECT Parent FROM Folders WHERE ID = ?1"), {src});
  rs.edit();
  rs.setValue(QStringLiteral("Parent"), ParentValue(dest));
  rs.update();
  return MoveOutcome::Moved;
}

ItemMove MoveItemRowsTo(dao::Database& db, std::int32_t src, std::int32_t dest) {
  ItemMove move;
  if (RefusedAsSubfolder(db, src, dest)) {
    move.outcome = MoveOutcome::Refused;
    return move;
  }
  LogMove(src, dest);
  // All rows of the item move together or none does: a document split
  // between two folders would hide its later pages from both lists.
  QList<std::int32_t> folders;
  bool movedAny = false;
  db.beginTrans();
  try {
    dao::Recordset rs = db.openRecordset(
        QStringLiteral(
            "SELECT ID, Parent, IsFolder FROM Folders WHERE ID = ?1 OR (Template1 = ?2)"),
        {src, archive::multipageFollowTemplate(src)});
    for (; !rs.eof(); rs.moveNext()) {
      const QVariant parent = rs.value(QStringLiteral("Parent"));
      const bool atTop = parent.isNull() || !parent.isValid();
      if ((dest > 0 && !atTop && parent.toInt() == dest) || (dest <= 0 && atTop)) continue;
      rs.edit();
      rs.setValue(QStringLiteral("Parent"), ParentValue(dest));
      rs.update();
      movedAny = true;
      if (rs.value(QStringLiteral("IsFolder")).toBool())
        folders.append(rs.value(QStringLiteral("ID")).toInt());
    }
    db.commitTrans();
  } catch (...) {
    try {
      db.rollback();
    } catch (...) {
    }
    throw;
  }
  if (!movedAny) {
    move.outcome = MoveOutcome::AlreadyThere;
    return move;
  }
  move.movedFolders = folders;
  return move;
}

}  // namespace editing
