/*
 * Turns a selection into the row ids a recognition run takes. isOcrCollection chooses the way:
 * collectOcrIds for several documents, singleOcrIds for one. Folders are expanded by DBGetSubTree,
 * multipage documents by the head id in the TEMPLATE1 of their pages.
 */
#include "capture/ocr_collection.h"

#include "database/sub_tree.h"
#include "folders/item_keys.h"
#include "foundations/log_writer.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

namespace capture {

namespace {

// Appends to ids instead of replacing them, so collectOcrIds can call it for one selected folder
// after another.
void addBelow(qint32 folderId, bool logStoredFiles, QList<qint32>& ids) {
  std::vector<DAOImpl::SubTreeItem> rows;
  DAOImpl::DBGetSubTree(folderId, rows, false, true, false);
  for (const DAOImpl::SubTreeItem& row : rows) {
    if (row.IsFolder) continue;
    if (row.IsStoredFile) {
      if (logStoredFiles) {
        User::WriteLog(QString::number(row.ID) + QStringLiteral(" is not an image!"), true,
                       LOG_ERROR);
      }
      continue;
    }
    ids.append(row.ID);
  }
}

QList<qint32> column(dao::Recordset rs) {
  QList<qint32> ids;
  for (; !rs.eof(); rs.moveNext()) ids.append(rs.value(QStringLiteral("ID")).toInt());
  return ids;
}

}  // namespace

bool isOcrCollection(bool multiSelection, bool fromTree, const std::optional<OcrListItem>& li,
                     int page) {
  if (multiSelection || fromTree) return true;
  if (!li) return false;
  return folders::IsFolderKey(li->key) || (folders::IsMultipageKey(li->key) && page == -1);
}

QList<qint32> collectOcrIds(dao::Database& db, bool fromTree, const QString& treeFolderKey,
                            const QList<OcrListItem>& selected) {
  QList<qint32> ids;
  // A tree run whose key is no folder key goes on to the selected list items.
  if (fromTree && folders::IsFolderKey(treeFolderKey)) {
    addBelow(folders::lvSubstractIDFromKey(treeFolderKey), true, ids);
    return ids;
  }
  // An item that matches none of the three kinds adds nothing.
  for (const OcrListItem& item : selected) {
    if (folders::IsPictureKey(item.key)) {
      ids.append(item.tag);
    } else if (folders::IsMultipageKey(item.key)) {
      const qint32 head = folders::lvSubstractIDFromKey(item.key);
      ids.append(head);
      // For head 7 this asks for MC7, which finds the pages only; the head was therefore added
      // before.
      ids += column(db.openRecordset(
          QStringLiteral("SELECT ID FROM FOLDERS WHERE TEMPLATE1 = ?1 ORDER BY PAGE"),
          {QStringLiteral("MC") + QString::number(head)}));
    } else if (folders::IsFolderKey(item.key)) {
      addBelow(folders::lvSubstractIDFromKey(item.key), false, ids);
    }
  }
  return ids;
}

QList<qint32> singleOcrIds(dao::Database& db, const OcrListItem& li, int page) {
  if (!folders::IsMultipageKey(li.key)) return {li.tag};
  const qint32 head = folders::lvSubstractIDFromKey(li.key);
  if (page < 1) return {head};
  // Page 3 is found by its PAGE; for page 1 the second arm takes the head by its Tag. A page
  // number without a row gives an empty list.
  return column(db.openRecordset(
      QStringLiteral("SELECT ID FROM FOLDERS WHERE (TEMPLATE1 = ?1 AND PAGE = ?2) OR "
                     "(ID = ?3 AND ?2 = 1)"),
      {QStringLiteral("MC") + QString::number(head), page, li.tag}));
}

}  // namespace capture
