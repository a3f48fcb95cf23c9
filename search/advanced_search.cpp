/*
 * Runs the advanced search by turning the criteria into a query and putting it to the database
 * once per batch of parent folders. One SearchRun carries the state across the batches, so the
 * loop asks it again and again whether to go on. Errors go through its Fail, whose answer decides
 * whether the search continues.
 */
#include <QCoreApplication>
#include <QPointer>

#include "foundations/log_writer.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/user_utilities.h"
#include "platform/dao/database.h"
#include "search/search_engines.h"
#include "search/search_query.h"
#include "search/search_run.h"

namespace search {

namespace {

// A row passes the barcode re-check when its notes or its recognised text
// hold the barcode.
bool barcodeAccepts(const dao::Recordset& rs, const HitRow& row, const QString& barcode) {
  // rs must still stand on the record that row came from, because the notes and the content are
  // read from rs and not from row.
  if (g_nLogLevel >= 2)
    User::WriteLog(QStringLiteral("Barcode search: scanning document [%1] for barcode '")
                           .arg(row.id.toString()) + barcode + QLatin1Char('\''),
                   true, LOG_INFO);
  QString matched;
  const bool hit = MatchBarcode(User::NullToString(rs.value(QStringLiteral("Notes"))), barcode, &matched) ||
                   MatchBarcode(User::NullToString(rs.value(QStringLiteral("Content"))), barcode, &matched);
  if (hit && g_nLogLevel >= 2)
    User::WriteLog(QStringLiteral("Barcode search: Validated that '") + barcode +
                       QStringLiteral("' matches '") + matched + QLatin1Char('\''),
                   true, LOG_INFO);
  return hit;
}

}  // namespace

void RunAdvancedSearch(SearchWindow* dialog, dao::Database* db, const SearchCriteria& criteria,
                       std::int32_t folderId, const SubFolderSource& subFolders) {
  SearchRun run(dialog, db, criteria.foldersOnly);
  run.Start();
  if (!run.Running()) return;
  QList<std::int32_t> subtree;
  // The subfolders are collected only for a search limited to a real folder in an open database;
  // otherwise subtree stays empty.
  if (criteria.thisFolder && folderId != 0 && subFolders && db && db->isOpen())
    subtree = subFolders(folderId);
  const SearchQuery query = BuildSearchQuery(criteria);
  const bool barcode = IsFilled(criteria.barcode);
  const auto batches = ParentBatches(criteria.thisFolder, folderId, subtree);
  for (std::size_t b = 0; b < batches.size() && run.Running(); ++b) {
    if (run.StopAsked()) break;
    const SqlPart statement = BatchStatement(query, batches[b]);
    dao::Recordset rs;
    try {
      // Sends a missing or closed database down the same path as a failed query.
      if (!db || !db->isOpen()) throw dao::DaoError(91, QString());
      rs = db->openForwardOnly(statement.sql, statement.values);
    } catch (const dao::DaoError& e) {
      if (!run.Fail(e.number())) return;
      // Without the first batch's rows there is nothing to go on with.
      if (b == 0) {
        run.Fail(91);
        return;
      }
      // A later batch that fails is skipped, and the hits of earlier ones stay.
      continue;
    }
    // The hits' parents are this batch's folders: one read instead of one per folder.
    run.KnowFolders(batches[b]);
    if (barcode)
      RunRows(run, rs, [&](const HitRow& row) { return barcodeAccepts(rs, row, criteria.barcode); });
    else
      RunRows(run, rs);
  }
  if (run.Running()) run.End();
}

}  // namespace search
