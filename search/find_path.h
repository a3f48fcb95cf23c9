#pragma once
// Names along the folder tree for the search results and the export: a
// folder's path of names, and the name of one row.

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>

namespace dao {
class Database;
class Recordset;
}  // namespace dao

namespace search {

// The path of folder names from the top (or from below stopId; -1: no stop)
// down to folder id: "\Invoices\2004", "\" when id is stopId. With fileSafe
// each name passes through FileOperations::SafeFileName. A folder that is
// its own parent ends the walk with its name.
// Throws dao::DaoError: 3021 when a folder on the walk is missing (no row,
// or not a folder) or the Parent chain leads back to a folder already met
// (a damaged tree), 94 when the first name is Null, or the layer's number.
QString FindPath(dao::Database& db, std::int32_t id, bool fileSafe, std::int32_t stopId);

// The Name and Parent of folder id; found is false when there is no folder
// row with that id. Throws dao::DaoError for the layer's failures.
struct FolderRow {
  bool found = false;
  QVariant name;
  QVariant parent;
};
FolderRow ReadFolderRow(dao::Database& db, std::int32_t id);
// ReadFolderRow for many ids with a few statements: every id gets the row
// ReadFolderRow would give, found or not.
QHash<std::int32_t, FolderRow> ReadFolderRows(dao::Database& db, const QList<std::int32_t>& ids);
// FindPath over folder rows from `folder`, which may keep the rows it has
// read (a search asks for the same folders again and again).
using FolderLookup = std::function<FolderRow(std::int32_t id)>;
QString FindPath(const FolderLookup& folder, std::int32_t id, bool fileSafe, std::int32_t stopId);

// The Name of row id, "" when there is no such row. Throws dao::DaoError:
// 94 for a Null name, or the layer's number.
QString GetMultiPageName(dao::Database& db, std::int32_t id);

}  // namespace search
