/*
 * Builds a folder's path by climbing from it through the Parent values and putting each name in
 * front of the ones already collected. The walk gets its rows from a lookup function: the overload
 * taking a database supplies one that runs ReadFolderRow for each step, while a caller with its
 * own lookup can serve rows read in bulk by ReadFolderRows. Both readers report a missing folder
 * through found, and the walk turns that into error 3021.
 */
#include "search/find_path.h"

#include <QSet>
#include <QVariant>

#include "database/id_runs.h"
#include "foundations/file_operations.h"
#include "platform/dao/database.h"

namespace search {

namespace {

dao::DaoError nullName() { return dao::DaoError(94, QStringLiteral("Invalid use of Null")); }

}  // namespace

FolderRow ReadFolderRow(dao::Database& db, std::int32_t id) {
  dao::Recordset rs = db.openForwardOnly(
      QStringLiteral("SELECT Name, Parent FROM Folders WHERE ID = ?1 AND IsFolder <> 0"), {id});
  FolderRow row;
  if (rs.eof()) return row;
  row.found = true;
  row.name = rs.value(QStringLiteral("Name"));
  row.parent = rs.value(QStringLiteral("Parent"));
  return row;
}

QHash<std::int32_t, FolderRow> ReadFolderRows(dao::Database& db, const QList<std::int32_t>& ids) {
  QHash<std::int32_t, FolderRow> rows;
  // Each id gets an entry before the query runs, so an id without a folder row stays at found
  // false. A repeated id shares one entry.
  for (std::int32_t id : ids) rows.insert(id, FolderRow{});
  archive::ForEachIdRun(
      db, ids,
      QStringLiteral("SELECT ID, Name, Parent FROM Folders WHERE IsFolder <> 0 AND ID IN ("),
      [&rows](dao::Recordset& rs) {
        for (; !rs.eof(); rs.moveNext()) {
          FolderRow& row = rows[rs.value(QStringLiteral("ID")).toInt()];
          row.found = true;
          row.name = rs.value(QStringLiteral("Name"));
          row.parent = rs.value(QStringLiteral("Parent"));
        }
      });
  return rows;
}

QString FindPath(dao::Database& db, std::int32_t id, bool fileSafe, std::int32_t stopId) {
  return FindPath([&db](std::int32_t folder) { return ReadFolderRow(db, folder); }, id, fileSafe,
                  stopId);
}

QString FindPath(const FolderLookup& folder, std::int32_t id, bool fileSafe, std::int32_t stopId) {
  QString path;
  bool first = true;
  // A damaged tree may lead back to a folder already met: the walk stops
  // there instead of running forever.
  QSet<std::int32_t> seen;
  // Tested before the lookup, so the stop folder's name stays out and its row is never read.
  while (id != stopId) {
    if (seen.contains(id)) throw dao::DaoError::make(3021);
    seen.insert(id);
    const FolderRow row = folder(id);
    if (!row.found) throw dao::DaoError::make(3021);
    // Only the first name must be there; a Null further up counts as empty.
    if (first && row.name.isNull()) throw nullName();
    QString text = row.name.isNull() ? QString() : row.name.toString();
    if (fileSafe) text = FileOperations::SafeFileName(text);
    // For Q1 in 2004 in Invoices, path grows from "Q1" to "2004\Q1" to "Invoices\2004\Q1"; the
    // leading backslash is added after the loop.
    path = first ? text : text + QLatin1Char('\\') + path;
    first = false;
    if (row.parent.isNull()) break;
    bool ok = false;
    const std::int32_t next = row.parent.toInt(&ok);
    if (!ok) throw dao::DaoError(13, QStringLiteral("Type mismatch"));
    // Must come before the next round, where seen would turn a folder that is its own parent into
    // error 3021.
    if (next == id) break;
    id = next;
  }
  return QLatin1Char('\\') + path;
}

QString GetMultiPageName(dao::Database& db, std::int32_t id) {
  // Without a test on IsFolder, documents are found here too, unlike in ReadFolderRow.
  dao::Recordset rs =
      db.openForwardOnly(QStringLiteral("SELECT Name FROM Folders WHERE ID = ?1"), {id});
  if (rs.eof()) return QString();
  const QVariant name = rs.value(QStringLiteral("Name"));
  if (name.isNull()) throw nullName();
  return name.toString();
}

}  // namespace search
