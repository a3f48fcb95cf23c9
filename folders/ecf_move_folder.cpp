#include "folders/ecf_move_folder.h"

#include "database/store_transaction.h"
#include "folders/folder_ancestry.h"
#include "folders/item_keys.h"
#include "platform/dao/database.h"

namespace ECF {

namespace {

int MoveFolderRowNow(dao::Database& db, std::int32_t nId, std::int32_t nDestId, bool* moved) {
  if (nId <= 0 || !folders::IsValidFolder(db, nId)) return kMoveFolderRefused;
  const QString sql = QStringLiteral("SELECT Parent FROM Folders WHERE ID = ?1");
  dao::Recordset rs = db.openRecordset(sql, {nId});
  if (rs.eof()) return kMoveFolderRefused;
  const QVariant parent = rs.value(QStringLiteral("Parent"));
  const std::int32_t current = parent.isNull() || !parent.isValid() ? 0 : parent.toInt();
  if (current == nDestId) return kMoveFolderDone;
  if (nDestId != 0) {
    if (!folders::IsValidFolder(db, nDestId)) return kMoveFolderRefused;
    const folders::FolderAncestry chain = folders::GetFolderAncestry(db, nDestId, false);
    if (!chain.complete || chain.ids.contains(nId)) return kMoveFolderRefused;
  }
  rs = db.openRecordset(sql, {nId});
  if (rs.eof()) return kMoveFolderRefused;
  rs.edit();
  rs.setValue(QStringLiteral("Parent"), nDestId == 0 ? QVariant() : QVariant(nDestId));
  rs.update();
  if (moved) *moved = true;
  return kMoveFolderDone;
}

}  // namespace

int MoveFolderRow(dao::Database& db, std::int32_t nId, std::int32_t nDestId, bool* moved) {
  if (moved) *moved = false;
  // The destination is looked at inside the write: a folder another
  // program deletes meanwhile is either still there at the commit (the
  // deletion then takes the moved folder too), or the move is refused.
  try {
    database::StoreTransaction level(db);
    const int result = MoveFolderRowNow(db, nId, nDestId, moved);
    level.commit();
    return result;
  } catch (...) {
    if (moved) *moved = false;
    throw;
  }
}

}  // namespace ECF
