/*
 * Checks by one query whether a destination folder exists, and turns its absence into a DaoError
 * recognisable by number and text.
 */
#include "database/folder_stands.h"

#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/row_reader.h"

namespace archive {

bool FolderStands(dao::Database& db, qint32 id) {
  if (id <= 0) return true;
  dao::RowReader row = db.readRows(QStringLiteral("SELECT IsFolder FROM Folders WHERE ID = ?1"), {id});
  // A missing row and a row that is no folder both give false.
  return row.next() && row.boolean(0);
}

void RequireFolderStands(dao::Database& db, qint32 id) {
  if (!FolderStands(db, id)) throw dao::DaoError(dao::err::NoCurrentRecord, DestinationGoneText());
}

QString DestinationGoneText() { return QStringLiteral("The destination folder no longer exists."); }

bool IsDestinationGone(int number, const QString& description) {
  // The number alone would also match other missing-record errors.
  return number == dao::err::NoCurrentRecord && description == DestinationGoneText();
}

}  // namespace archive
