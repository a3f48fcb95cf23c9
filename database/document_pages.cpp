/*
 * Reads the rows of one multipage document with a single query; the ID-only function reduces that
 * same list, so both keep one order.
 */
#include "database/document_pages.h"

#include "database/document_kind.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

namespace archive {

std::vector<DocumentPageRow> DocumentPages(dao::Database& db, qint32 head, bool withHead) {
  // One statement for both: without the head, ID = Null matches no row.
  std::vector<DocumentPageRow> rows;
  // TEMPLATE1 is compared as a whole, so head 12 does not pick up "MC120". The first sort term
  // puts the head in front even when its PAGE is 5 and a follow-up has 1; with ?1 Null it is equal
  // for all rows and PAGE decides.
  dao::Recordset rs = db.openRecordset(
      QStringLiteral("SELECT ID, PAGE FROM FOLDERS WHERE ID = ?1 OR TEMPLATE1 = ?2 "
                     "ORDER BY (ID <> ?1), PAGE, ID"),
      {withHead ? QVariant(head) : QVariant(), multipageFollowTemplate(head)});
  for (; !rs.eof(); rs.moveNext()) {
    const QVariant page = rs.value(QStringLiteral("PAGE"));
    rows.push_back({rs.value(QStringLiteral("ID")).toInt(), page.isNull() ? QString() : page.toString()});
  }
  return rows;
}

std::vector<qint32> DocumentPageIds(dao::Database& db, qint32 head, bool withHead) {
  std::vector<qint32> ids;
  for (const DocumentPageRow& row : DocumentPages(db, head, withHead)) ids.push_back(row.id);
  return ids;
}

}  // namespace archive
