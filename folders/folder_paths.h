#pragma once
// Folders by their path of names from the top level ("\A\B\" names folder B
// in the top-level folder A), folder creation, and the ancestors and
// descendants of a folder.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <functional>
#include <utility>

namespace dao {
class Database;
}

namespace folders {

// The names of a path, top level first, each cut to 50 characters. One
// leading "\" is optional and a trailing one is implied. Empty names ("\A\\B")
// are skipped, so no nameless folder is ever looked up or made. "\" alone
// gives no names and the blue line "Argument check returns equal paths:
// possible error."; "" gives no names silently.
QStringList SplitVirtualPath(const QString& path);

// Called once per name of a path walk; the window processes pending events.
using PathPump = std::function<void()>;

// The id of the folder a path names: 0 for the top level, -1 as soon as a
// name has no folder (names compare as the database compares them, blind to
// case; of same-named siblings the first row the database gives). Throws
// dao::DaoError.
std::int32_t VirtualPathId(dao::Database& db, const QString& path, const PathPump& pump = {});

// OpenVirtualPath's database side: resolves the path and makes each missing
// folder on the recordset of its failed lookup (Name, Parent or Null at the
// top, today's Date, IsFolder), without a log line. found lists, in path
// order, the folders that existed (the tree makes the deepest loaded one
// tnLastAffected). Throws dao::DaoError.
struct OpenedPath {
  std::int32_t id = 0;
  QList<std::int32_t> found;
  QList<std::int32_t> created;
};
OpenedPath OpenVirtualPathRows(dao::Database& db, const QString& path, const PathPump& pump = {},
                               const QDate& today = QDate::currentDate());

// DBCreateFolder: logs "Create/Update folder", adds a folder row (Name cut to
// 50, Notes as given, today's Date) under nParentId (-1: currentFolder, and
// nParentId receives it; 0: the top level, Parent Null) and logs "Folder [n]
// created.". When the row cannot be stored the result is 0 and a red line
// says why; no id of an unstored row is ever returned. Never throws.
std::int32_t DBCreateFolder(dao::Database& db, std::int32_t& nParentId, std::int32_t currentFolder,
                            const QString& sName, const QString& sNotes,
                            const QDate& today = QDate::currentDate());
// The same for a dialog that must tell why a row was not stored: the
// failure is thrown (dao::DaoError, after the red line), so that a held
// archive (DaoError::held()) can be told from other failures.
std::int32_t CreateFolderRow(dao::Database& db, std::int32_t& nParentId, std::int32_t currentFolder,
                             const QString& sName, const QString& sNotes,
                             const QDate& today = QDate::currentDate());

// True when ParentId is ChildID itself or one of its ancestors (0 only for
// ChildID 0). The walk stops at a Parent met before. Never throws.
bool TreeIDIsParent(dao::Database& db, std::int32_t ParentId, std::int32_t ChildID);

// The folders below Id: element 0 is 0, then the direct subfolders, then the
// subfolders of each of those as one block after another, depth first; a
// folder met before is not walked again. pump, when given, runs after each
// id. Database errors end the walk with what was gathered.
QList<std::int32_t> SubFolders(dao::Database& db, std::int32_t Id, const PathPump& pump = {});

// SubFolders in its two steps. The statement yields the ID and Parent of
// every folder below Id (top-level folders for Id 0: their Parent reads Null)
// in one read over the Parent index; the order then makes SubFolders' list of
// those rows, each parent's subfolders in the order the rows came.
struct SubFolderStatement {
  QString sql;
  QVariantList values;
};
SubFolderStatement SubFolderWalk(std::int32_t Id);
using FolderLink = std::pair<std::int32_t, std::int32_t>;  // ID, Parent (0 for Null)
QList<std::int32_t> OrderSubFolders(std::int32_t Id, const QList<FolderLink>& rows,
                                    const PathPump& pump = {});

}  // namespace folders
