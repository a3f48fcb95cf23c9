/*
 * Turns paths of folder names into ids, makes folders, and finds what lies above and below a
 * folder. A path is split first, then looked up name by name, the id found for one name serving as
 * the parent for the next. New rows are written inside a transaction that first checks the folder
 * they go under. Descendants are read in one statement and put in order in memory. Id 0 stands for
 * the top level, which the table holds as a Null Parent.
 */
#include "folders/folder_paths.h"

#include <QHash>
#include <QSet>

#include "database/folder_stands.h"
#include "database/store_transaction.h"
#include "folders/folder_ancestry.h"
#include "foundations/custom_date.h"
#include "foundations/log_writer.h"
#include "platform/dao/database.h"

namespace folders {

namespace {

// Cuts names both when a path is split and when a row is stored, so an overlong name in a path
// still finds the folder made from it.
constexpr int kNameWidth = 50;

// OpenVirtualPathRows adds its new row on the recordset returned here, so the columns it sets must
// stay in the SELECT.
dao::Recordset LookUp(dao::Database& db, const QString& name, std::int32_t parent) {
  // In SQL a comparison with Null is never true, so the top level needs IS NULL in a statement of
  // its own.
  if (parent == 0)
    return db.openRecordset(
        QStringLiteral("SELECT * FROM Folders WHERE Name = ?1 AND IsFolder AND Parent IS NULL"),
        {name});
  return db.openRecordset(
      QStringLiteral("SELECT * FROM Folders WHERE Name = ?1 AND IsFolder AND Parent = ?2"),
      {name, parent});
}

}  // namespace

QStringList SplitVirtualPath(const QString& path) {
  QStringList names;
  if (path.isEmpty()) return names;
  QString rest = path;
  if (rest.startsWith(QLatin1Char('\\'))) rest.remove(0, 1);
  if (!rest.endsWith(QLatin1Char('\\'))) rest.append(QLatin1Char('\\'));
  // Both "\" and "\\" have shrunk to a single "\" by now and are logged; a longer run of "\" goes
  // on to the loop, which skips its empty parts.
  if (rest == QLatin1String("\\")) {
    User::WriteLog(QStringLiteral("Argument check returns equal paths: possible error."), true,
                   LOG_NOTICE);
    return names;
  }
  for (const QString& part : rest.split(QLatin1Char('\\'))) {
    if (part.isEmpty()) continue;
    names.append(part.left(kNameWidth));
  }
  return names;
}

std::int32_t VirtualPathId(dao::Database& db, const QString& path, const PathPump& pump) {
  // Starting at 0 makes the first name a top-level lookup, and is also the answer for a path
  // without names.
  std::int32_t id = 0;
  for (const QString& name : SplitVirtualPath(path)) {
    if (pump) pump();
    dao::Recordset rs = LookUp(db, name, id);
    if (rs.eof()) return -1;
    id = rs.value(QStringLiteral("ID")).toInt();
  }
  return id;
}

OpenedPath OpenVirtualPathRows(dao::Database& db, const QString& path, const PathPump& pump,
                               const QDate& today) {
  OpenedPath out;
  for (const QString& name : SplitVirtualPath(path)) {
    if (pump) pump();
    {
      // The braces end this recordset's life before the transaction below begins.
      dao::Recordset rs = LookUp(db, name, out.id);
      if (!rs.eof()) {
        out.id = rs.value(QStringLiteral("ID")).toInt();
        out.found.append(out.id);
        continue;
      }
    }
    // Made in one transaction with a second look-up and the look at the
    // folder it goes under: another program may have made the same folder,
    // or deleted that one, since.
    database::InTransaction(db, [&] {
      dao::Recordset rs = LookUp(db, name, out.id);
      if (!rs.eof()) {
        out.id = rs.value(QStringLiteral("ID")).toInt();
        out.found.append(out.id);
        return;
      }
      archive::RequireFolderStands(db, out.id);
      rs.addNew();
      // The new ID is read between addNew and update, while the added row is current.
      const std::int32_t id = rs.value(QStringLiteral("ID")).toInt();
      rs.setValue(QStringLiteral("Name"), name);
      rs.setValue(QStringLiteral("Parent"), out.id == 0 ? QVariant() : QVariant(out.id));
      rs.setValue(QStringLiteral("Date"), CustomDate::DateToYMD(today));
      rs.setValue(QStringLiteral("IsFolder"), true);
      rs.update();
      // Moved on only now, because Parent above still needs the old value; the next name in the
      // path then goes under this folder.
      out.id = id;
      out.created.append(id);
    });
  }
  return out;
}

std::int32_t CreateFolderRow(dao::Database& db, std::int32_t& nParentId, std::int32_t currentFolder,
                             const QString& sName, const QString& sNotes, const QDate& today) {
  User::WriteLog(QStringLiteral("Create/Update folder"), true, LOG_INFO);
  // Written back before the database is touched, so the caller has the resolved parent even when
  // the creation fails.
  if (nParentId == -1) nParentId = currentFolder;
  std::int32_t id = 0;
  try {
    // The folder it goes under is looked at inside the write: another
    // program may be deleting it.
    database::InTransaction(db, [&] {
      archive::RequireFolderStands(db, nParentId);
      // ID = NULL matches no row, so the recordset opens empty and serves only to add one.
      dao::Recordset rs = db.openRecordset(QStringLiteral(
          "SELECT ID, Name, IsFolder, Date, Parent, Notes FROM Folders WHERE ID = NULL"));
      rs.addNew();
      rs.setValue(QStringLiteral("Name"), sName.left(kNameWidth));
      rs.setValue(QStringLiteral("IsFolder"), true);
      rs.setValue(QStringLiteral("Notes"), sNotes);
      rs.setValue(QStringLiteral("Date"), CustomDate::DateToYMD(today));
      const std::int32_t newId = rs.value(QStringLiteral("ID")).toInt();
      // A stored 0 would not be found again by LookUp, which asks for IS NULL at the top level.
      rs.setValue(QStringLiteral("Parent"), nParentId == 0 ? QVariant() : QVariant(nParentId));
      rs.update();
      id = newId;
    });
  } catch (const dao::DaoError& e) {
    User::WriteLog(QStringLiteral("Error code %1 while creating folder: %2")
                       .arg(e.number())
                       .arg(e.description()),
                   true, LOG_ERROR);
    throw;
  }
  User::WriteLog(QStringLiteral("Folder [%1] created.").arg(id), true, LOG_INFO);
  return id;
}

std::int32_t DBCreateFolder(dao::Database& db, std::int32_t& nParentId, std::int32_t currentFolder,
                            const QString& sName, const QString& sNotes, const QDate& today) {
  try {
    return CreateFolderRow(db, nParentId, currentFolder, sName, sNotes, today);
  } catch (const dao::DaoError&) {
    // CreateFolderRow has already logged the failure, so it is only turned into 0 here.
    return 0;
  }
}

bool TreeIDIsParent(dao::Database& db, std::int32_t ParentId, std::int32_t ChildID) {
  // The ids begin with ChildID itself, hence true for a folder and itself. On a chain that breaks
  // off, the answer rests on the ids gathered before the break.
  return GetFolderAncestry(db, ChildID, false).ids.contains(ParentId);
}

SubFolderStatement SubFolderWalk(std::int32_t Id) {
  // One recursive statement instead of one query per folder. Only ID, Parent
  // and IsFolder are read, all ahead of the memo columns, so no row's long
  // text is touched. UNION keeps each (ID, Parent) once: a cyclic tree ends.
  static const QString kStep = QStringLiteral(
      " UNION SELECT f.ID, f.Parent FROM Folders AS f JOIN Below AS b ON f.Parent = b.ID"
      " WHERE f.IsFolder) SELECT ID, Parent FROM Below");
  // Both seeds open the bracket that kStep closes. They hold the direct subfolders, not Id itself;
  // in a loop Id can still come back as a row, which OrderSubFolders drops.
  if (Id == 0)
    return {QStringLiteral("WITH RECURSIVE Below(ID, Parent) AS (SELECT ID, Parent FROM Folders"
                           " WHERE Parent IS NULL AND IsFolder") + kStep,
            {}};
  return {QStringLiteral("WITH RECURSIVE Below(ID, Parent) AS (SELECT ID, Parent FROM Folders"
                         " WHERE Parent = ?1 AND IsFolder") + kStep,
          {Id}};
}

QList<std::int32_t> OrderSubFolders(std::int32_t Id, const QList<FolderLink>& rows,
                                    const PathPump& pump) {
  QHash<std::int32_t, QList<std::int32_t>> kids;
  for (const FolderLink& row : rows) kids[row.second].append(row.first);
  QList<std::int32_t> ids{0};
  ids.reserve(rows.size() + 1);
  QSet<std::int32_t> seen{Id};
  // A child is marked as seen as soon as a parent lists it, so a repeated row or a link back up
  // the tree adds nothing.
  auto children = [&](std::int32_t parent) {
    QList<std::int32_t> found;
    for (std::int32_t c : kids.value(parent)) {
      if (seen.contains(c)) continue;
      seen.insert(c);
      found.append(c);
    }
    return found;
  };
  // result(f) = children(f), then result(c) for each child c in turn.
  struct Frame {
    QList<std::int32_t> kids;
    qsizetype next = 0;
  };
  QList<Frame> stack;
  stack.append({children(Id), 0});
  for (std::int32_t c : stack.last().kids) {
    ids.append(c);
    if (pump) pump();
  }
  // Depth first on an explicit stack, so a deep tree does not use up the call stack. With 2 and 3
  // below the start, 4 below 2 and 5 below 3, the ids grow 2, 3, then 4, then 5.
  while (!stack.isEmpty()) {
    Frame& top = stack.last();
    if (top.next >= top.kids.size()) {
      stack.removeLast();
      continue;
    }
    // The child is copied and next advanced before the append below, which may move the list's
    // storage and leave top dangling.
    const std::int32_t c = top.kids.at(top.next++);
    Frame frame{children(c), 0};
    for (std::int32_t k : frame.kids) {
      ids.append(k);
      if (pump) pump();
    }
    stack.append(std::move(frame));
  }
  return ids;
}

QList<std::int32_t> SubFolders(dao::Database& db, std::int32_t Id, const PathPump& pump) {
  QList<FolderLink> rows;
  try {
    const SubFolderStatement walk = SubFolderWalk(Id);
    dao::Recordset rs = db.openForwardOnly(walk.sql, walk.values);
    const dao::Field id = rs.field(0), parent = rs.field(1);
    // A Null Parent becomes 0 through toInt, which is the key OrderSubFolders looks under when Id
    // is 0.
    for (; !rs.eof(); rs.moveNext()) rows.append({id.value().toInt(), parent.value().toInt()});
  } catch (const dao::DaoError&) {
  }
  return OrderSubFolders(Id, rows, pump);
}

}  // namespace folders
