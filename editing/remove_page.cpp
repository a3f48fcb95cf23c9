/*
 * Removes one page of a multipage document from the main database, along with its picture in the
 * sub database. DBDeleteFromMultiPage finds the row, deletes the picture uncommitted, changes the
 * rows in a transaction and commits the rows before the picture. When page 1 goes and others
 * follow, RemoveHead hands the head's role to page 2; otherwise the later pages move down by one.
 * A DaoError before the rows are committed leaves rows and picture as they were.
 */
#include "editing/remove_page.h"

#include <QList>
#include <QVariant>
#include <optional>

#include "database/document_kind.h"
#include "database/store_transaction.h"
#include "database/sub_database.h"
#include "editing/delete_rows.h"
#include "editing/picture_deletes.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"

namespace editing {

namespace {

struct PageRow {
  qint32 id = 0;
  qint32 page = 0;
};

// What a new head takes over from the old one. RemoveHead pairs names and values by index.
const QStringList& KeptFields() {
  static const QStringList fields{QStringLiteral("NAME"),  QStringLiteral("WORD1"),  QStringLiteral("WORD2"),
                                  QStringLiteral("WORD3"), QStringLiteral("WORD4"),  QStringLiteral("WORD5"),
                                  QStringLiteral("POSTAL"), QStringLiteral("NOTES"), QStringLiteral("DATE")};
  return fields;
}

// The follow-up rows of head, by page then ID (of duplicates the lowest ID first).
QList<PageRow> FollowRows(qint32 head) {
  QList<PageRow> rows;
  dao::Recordset rs = g_dbMain.openRecordset(
      QStringLiteral("SELECT ID, PAGE FROM FOLDERS WHERE TEMPLATE1 = ?1 AND ID <> ?2 ORDER BY PAGE, ID"),
      {archive::multipageFollowTemplate(head), head});
  for (; !rs.eof(); rs.moveNext())
    rows << PageRow{rs.value(QStringLiteral("ID")).toInt(), rs.value(QStringLiteral("PAGE")).toInt()};
  return rows;
}

void DeleteRow(qint32 id) {
  // Anything but one deleted row throws, so the caller's transaction is not committed.
  if (g_dbMain.execute(QStringLiteral("DELETE FROM FOLDERS WHERE ID = ?1"), {id}) != 1)
    throw dao::DaoError(3021, QStringLiteral("The row to remove was not found"));
}

// Page 1 goes: the lowest-numbered follow-up page takes the head's role.
qint32 RemoveHead(qint32 head, const QList<PageRow>& follow) {
  std::optional<PageRow> next;
  // follow is sorted by page then ID, so of two rows numbered 2 the lower ID is taken. A document
  // with pages 1, 3 and 4 ends in the error below.
  for (const PageRow& r : follow)
    if (r.page == 2) {
      next = r;
      break;
    }
  if (!next) throw dao::DaoError(3021, QStringLiteral("The document has no page 2"));
  QVariantList kept;
  {
    // Read before DeleteRow, since the values go with the row.
    dao::Recordset rs = g_dbMain.openRecordset(QStringLiteral("SELECT * FROM FOLDERS WHERE ID = ?1"), {head});
    for (const QString& f : KeptFields()) kept << rs.value(f);
  }
  DeleteRow(head);
  {
    dao::Recordset rs = g_dbMain.openRecordset(QStringLiteral("SELECT * FROM FOLDERS WHERE ID = ?1"), {next->id});
    // Taken before the loop below overwrites NAME, since the head template is made from the row's
    // own name.
    const QVariant ownName = rs.value(QStringLiteral("NAME"));
    rs.edit();
    rs.setValue(QStringLiteral("TEMPLATE1"),
                archive::multipageHeadTemplate(ownName.isNull() ? QString() : ownName.toString()));
    for (int i = 0; i < KeptFields().size(); ++i) rs.setValue(KeptFields()[i], kept[i]);
    rs.setValue(QStringLiteral("PAGE"), 1);
    rs.update();
  }
  const QString follows = archive::multipageFollowTemplate(next->id);
  // With pages 2, 3 and 4 in rows 11, 12 and 13, row 11 is the head by now, and rows 12 and 13
  // become pages 2 and 3 under it.
  for (const PageRow& r : follow) {
    if (r.id == next->id) continue;
    // A damaged page numbered 1 or below keeps its number but follows the new head.
    g_dbMain.execute(QStringLiteral("UPDATE FOLDERS SET TEMPLATE1 = ?1, PAGE = ?2 WHERE ID = ?3"),
                     {follows, r.page >= 2 ? r.page - 1 : r.page, r.id});
  }
  return next->id;
}

}  // namespace

// A result of false means that nothing was removed, with *failed telling an error from a page that
// is not there. True with nId 0 means that the question was answered no. After a removal nId is
// the head's id and nPage the page now in that place, the new last page if the last one went, or 0
// if it was the only one.
bool DBDeleteFromMultiPage(qint32& nId, qint32& nPage, const PageQuestion& ask, bool* failed) {
  const qint32 head = nId;
  nId = 0;
  if (failed) *failed = false;
  qint32 removedId = 0;
  qint32 newHead = 0;
  RowPicture picture;
  PictureState state = PictureState::Unreachable;
  // Lives outside the try so that its deletes can commit after the rows; the early returns destroy
  // it and take them back.
  PictureDeletes pictures;
  try {
    if (head <= 0 || nPage < 1) return false;
    dao::Recordset rs = g_dbMain.openRecordset(QStringLiteral("SELECT NAME FROM FOLDERS WHERE ID = ?1"), {head});
    if (rs.eof()) return false;
    const QVariant name = rs.value(QStringLiteral("NAME"));
    rs.close();
    if (ask && !ask(name.isNull() ? QString() : name.toString())) return true;

    const QList<PageRow> follow = FollowRows(head);
    qint32 maxPage = 1;
    for (const PageRow& r : follow) maxPage = std::max(maxPage, r.page);
    qint32 page = nPage;
    if (page > maxPage) return false;
    if (page == 1) {
      removedId = head;
    } else {
      for (const PageRow& r : follow)
        if (r.page == page) {
          removedId = r.id;
          break;
        }
      if (removedId == 0) return false;  // a page number no row carries
    }
    // The picture's delete is made before the rows change and commits after
    // them: a picture that cannot go keeps its page.
    state = RowPictureOf(removedId, {}, picture);
    // With an empty path no picture is deleted, but the page still goes.
    if (!picture.subPath.isEmpty()) pictures.remove(picture.subPath, {removedId});

    database::StoreTransaction tx(g_dbMain);
    if (page == 1 && follow.isEmpty()) {
      DeleteRow(head);
      newHead = head;
      page = 0;
    } else if (page == 1) {
      newHead = RemoveHead(head, follow);
    } else {
      DeleteRow(removedId);
      newHead = head;
      // Removing page 3 of 4 turns page 4 into 3 and nPage stays 3; removing page 4 moves no row
      // and nPage becomes 3.
      for (const PageRow& r : follow)
        if (r.page > page)
          g_dbMain.execute(QStringLiteral("UPDATE FOLDERS SET PAGE = ?1 WHERE ID = ?2"), {r.page - 1, r.id});
      if (page == maxPage) --page;
    }
    tx.commit();
    // Set only after the commit, so a failure leaves the caller's page number alone.
    nPage = page;
  } catch (const dao::DaoError& e) {
    User::WriteLog(QStringLiteral("Error removing page: ") + e.description() + QStringLiteral(" (") +
                       QString::number(e.number()) + QLatin1Char(')'),
                   true, LOG_ERROR);
    if (failed) *failed = true;
    return false;
  }
  RowsCommitted();
  pictures.commit();
  // Only the log line depends on the state: the page's row is gone in each case.
  switch (state) {
    case PictureState::Found:
    case PictureState::Missing:
      User::WriteLog(QStringLiteral("Deleted page [%1]").arg(removedId), true, LOG_INFO);
      break;
    case PictureState::ReadOnly:
      User::WriteLog(QStringLiteral("The picture of [%1] stays in the read-only sub database [%2].")
                         .arg(removedId)
                         .arg(picture.keptIn),
                     true, LOG_INFO);
      break;
    case PictureState::Unreachable:
      User::WriteLog(QStringLiteral("Could not delete database no sub database"), true, LOG_ERROR);
      break;
  }
  nId = newHead;
  return true;
}

}  // namespace editing
