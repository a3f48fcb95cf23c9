#include "database/new_rows.h"

#include "database/store_transaction.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/row_reader.h"

namespace database {

QString DestinationGoneText() { return QStringLiteral("The destination folder no longer exists."); }

bool IsDestinationGone(int number, const QString& description) {
  return number == dao::err::NoCurrentRecord && description == DestinationGoneText();
}

bool DestinationStands(dao::Database& db, qint32 folder) {
  if (folder <= 0) return true;
  dao::RowReader row =
      db.readRows(QStringLiteral("SELECT IsFolder FROM Folders WHERE ID = ?1"), {folder});
  return row.next() && row.boolean(0);
}

qint32 ReserveFolderId() {
  StoreTransaction take(g_dbMain);
  qint32 id = 0;
  {
    dao::Recordset rs =
        g_dbMain.openRecordset(QStringLiteral("SELECT * FROM FOLDERS WHERE ID = NULL"));
    rs.addNew();
    id = rs.value(QStringLiteral("ID")).toInt();
    rs.cancelUpdate();
  }
  take.commit();
  return id;
}

void WriteNewRows(qint32 parent, const QList<NewRow>& rows,
                  const std::function<void(const NewRow&)>& more) {
  StoreTransaction write(g_dbMain);
  // Looked at inside the write: a deletion of the folder by another program
  // is either finished (refused here) or waits for this commit and then
  // finds these rows in the folder.
  if (!DestinationStands(g_dbMain, parent))
    throw dao::DaoError(dao::err::NoCurrentRecord, DestinationGoneText());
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

}  // namespace database
