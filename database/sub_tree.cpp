/*
 * Lists the rows below a folder into the caller's vector, which is both the result and the work
 * list. appendChildren adds one parent's rows at the end, and DBGetSubTree keeps a stack of index
 * ranges into the vector, querying each row it listed in turn. One set of seen IDs runs through
 * all the queries, so no row is appended twice.
 */
#include "database/sub_tree.h"

#include <QCoreApplication>
#include <unordered_set>

#include "database/document_kind.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"

namespace DAOImpl {

namespace {

QString childQuery(qint32 folderId, bool foldersOnly, bool skipPages) {
  QString sql = QStringLiteral("SELECT ID, NAME, ISFOLDER, TEMPLATE1 FROM FOLDERS WHERE ");
  // A comparison with NULL is never true in SQL, so the top level needs IS NULL; appendChildren
  // then passes no parameter, as there is no ?1.
  sql += folderId == 0 ? QStringLiteral("PARENT IS NULL") : QStringLiteral("PARENT = ?1");
  if (foldersOnly) {
    sql += QStringLiteral(" AND ISFOLDER");
  } else if (skipPages) {
    // NOT LIKE on a NULL gives NULL, which would drop the rows without a TEMPLATE1, hence the test
    // for them.
    sql += QStringLiteral(
        " AND (length(TEMPLATE1) = 0 OR TEMPLATE1 IS NULL OR NOT TEMPLATE1 LIKE 'MC*')");
  }
  return sql;
}

// Appends the children of folderId that were not seen before.
void appendChildren(qint32 folderId, std::vector<SubTreeItem>& items, bool foldersOnly,
                    bool skipPages, std::unordered_set<qint32>& seen) {
  try {
    const QVariantList params = folderId == 0 ? QVariantList() : QVariantList{QVariant(folderId)};
    dao::Recordset rs =
        g_dbMain.openRecordset(childQuery(folderId, foldersOnly, skipPages), params);
    for (; !rs.eof(); rs.moveNext()) {
      SubTreeItem item;
      item.ID = rs.value(QStringLiteral("ID")).toInt();
      if (!seen.insert(item.ID).second) {
        User::WriteLog(QStringLiteral("Folder structure loops: row ") + QString::number(item.ID) +
                           QStringLiteral(" is listed below itself"),
                       true, LOG_ERROR);
        continue;
      }
      item.IsFolder = rs.value(QStringLiteral("ISFOLDER")).toBool();
      item.IsStoredFile = archive::documentKind(rs.value(QStringLiteral("TEMPLATE1"))) ==
                          archive::DocumentKind::StoredFile;
      items.push_back(item);
    }
  } catch (...) {
  }
}

}  // namespace

void DBGetSubTree(qint32 nFolderId, std::vector<SubTreeItem>& items, bool bFoldersOnly,
                  bool bDoEvents, bool bSkipPages) {
  std::unordered_set<qint32> seen;
  // With the start folder seeded, a cycle a -> b -> c -> a walked from a lists b and c and stops.
  if (nFolderId != 0) seen.insert(nFolderId);
  // Depth first without recursion: each level is the range of entries it
  // appended, walked in order; a deep damaged tree cannot exhaust the stack.
  struct Range {
    // Indices, not iterators: items reallocates as it grows.
    size_t next;
    size_t end;
  };
  std::vector<Range> levels;
  // Entries the caller already had lie before start and are never walked.
  size_t start = items.size();
  appendChildren(nFolderId, items, bFoldersOnly, bSkipPages, seen);
  levels.push_back({start, items.size()});
  while (!levels.empty()) {
    Range& level = levels.back();
    if (level.next >= level.end) {
      levels.pop_back();
      continue;
    }
    // The ID is copied and next advanced now, because the push_back below may move the ranges and
    // leave level dangling.
    const qint32 id = items[level.next++].ID;
    if (bDoEvents && levels.size() == 1) QCoreApplication::processEvents();
    start = items.size();
    appendChildren(id, items, bFoldersOnly, bSkipPages, seen);
    // A row without children adds an empty range, which the next turn pops.
    levels.push_back({start, items.size()});
  }
}

}  // namespace DAOImpl
