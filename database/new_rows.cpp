#include "database/new_rows.h"

#include "database/folder_stands.h"
#include "database/store_transaction.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

namespace database {

qint32 ReserveFolderId() { return ReserveFolderIds(1).first(); }

QList<qint32> ReserveFolderIds(int count) {
  StoreTransaction take(g_dbMain);
  QList<qint32> ids;
  {
    dao::Recordset rs =
        g_dbMain.openRecordset(QStringLiteral("SELECT * FROM FOLDERS WHERE ID = NULL"));
    // Each new row takes the next autonumber for good, written or not.
    do {
      rs.addNew();
      ids << rs.value(QStringLiteral("ID")).toInt();
      rs.cancelUpdate();
    } while (ids.size() < count);
  }
  take.commit();
  return ids;
}

namespace {

void writeNewRows(qint32 parent, const QList<NewRow>& rows,
                  const std::function<void(const NewRow&)>& more) {
  StoreTransaction write(g_dbMain);
  // Looked at inside the write: a deletion of the folder by another program
  // is either finished (refused here) or waits for this commit and then
  // finds these rows in the folder.
  archive::RequireFolderStands(g_dbMain, parent);
  for (const NewRow& row : rows) {
    // The row under its reserved number, then its values as a recordset
    // writes them, so they meet the same rules and conversions.
    g_dbMain.execute(QStringLiteral("INSERT INTO FOLDERS (ID) VALUES (?1)"), {QVariant(row.id)});
    dao::Recordset rs = g_dbMain.openRecordset(
        QStringLiteral("SELECT * FROM FOLDERS WHERE ID = ?1"), {QVariant(row.id)});
    rs.edit();
    for (const auto& [column, value] : row.values) rs.setValue(column, value);
    rs.update();
    if (more) more(row);
  }
  write.commit();
}

}  // namespace

void WritePictureRows(qint32 parent, const QList<NewRow>& rows,
                      const QList<UnfiledPicture>& pictures,
                      const std::function<void(const NewRow&)>& more) {
  try {
    writeNewRows(parent, rows, more);
  } catch (...) {
    // The one write was taken back whole, so no row names these numbers,
    // and no one else ever uses them.
    RemoveUnfiledPictures(pictures);
    throw;
  }
}

}  // namespace database
