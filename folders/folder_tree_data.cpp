/*
 * Reads the folder hierarchy and works out what a tree display has to change, without touching the
 * display itself. One query for child folders feeds both planning functions, so additions come out
 * in the database's name order. What the tree holds at the moment comes in from the caller, as
 * callbacks or as a list of shown nodes. Both planners leave out a child that is the folder itself
 * or is in the caller's guard set, which keeps a damaged hierarchy from nesting without end. The
 * walk up to the top level guards itself by remembering the ids it has met.
 */
#include "folders/folder_tree_data.h"

#include "platform/dao/row_reader.h"

#include <QHash>

#include <algorithm>

#include "foundations/log_writer.h"
#include "platform/dao/database.h"
#include "platform/dao/dutch_collation.h"

namespace folders {

namespace {

QString TextOf(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

}  // namespace

// Climbs from the folder through its parents and turns the list round at the end. The reversal
// also runs after a break, so a broken chain keeps the rows found below it: if 5 lies in 3 and 3
// in an absent 9, the rows are 3, 5 and the status is Missing.
FolderChain GetFolderChain(dao::Database& db, std::int32_t id) {
  FolderChain chain;
  QSet<std::int32_t> seen;
  while (id > 0) {
    if (seen.contains(id)) {
      User::WriteLog(QStringLiteral("Folder [%1] lies on a loop of parent folders").arg(id), true,
                     LOG_ERROR);
      chain.status = FolderChain::Loop;
      break;
    }
    seen.insert(id);
    // Because of the IsFolder condition, an id that belongs to a document finds no row and ends
    // the chain as Missing.
    dao::Recordset rs = db.openRecordset(
        QStringLiteral("SELECT Parent, Name FROM Folders WHERE ID = ?1 AND IsFolder"), {id});
    if (rs.eof()) {
      chain.status = FolderChain::Missing;
      break;
    }
    FolderNodeRow row;
    row.id = id;
    const QVariant p = rs.value(QStringLiteral("Parent"));
    // A Null parent marks a top-level folder; as 0 it ends the loop with the status still Ok.
    row.parent = p.isNull() || !p.isValid() ? 0 : p.toInt();
    row.name = TextOf(rs.value(QStringLiteral("Name")));
    chain.rows.append(row);
    id = row.parent;
  }
  std::reverse(chain.rows.begin(), chain.rows.end());
  return chain;
}

QList<FolderNodeRow> ChildFolders(dao::Database& db, std::int32_t id) {
  // Whether a child has children of its own comes with it (through the
  // Parent index), so a folder of many children costs one query, read
  // straight from the statement.
  static const QString kTop = QStringLiteral(
      "SELECT F.ID, F.Name, EXISTS (SELECT 1 FROM Folders AS C WHERE C.Parent = F.ID AND "
      "C.IsFolder) AS HasChildren FROM Folders AS F WHERE F.Parent IS NULL AND F.IsFolder "
      "ORDER BY F.Name");
  static const QString kUnder = QStringLiteral(
      "SELECT F.ID, F.Name, EXISTS (SELECT 1 FROM Folders AS C WHERE C.Parent = F.ID AND "
      "C.IsFolder) AS HasChildren FROM Folders AS F WHERE F.Parent = ?1 AND F.IsFolder "
      "ORDER BY F.Name");
  // Top-level folders have a Null Parent, which no "= ?1" comparison matches, hence the separate
  // query. Columns are read by position below, so both queries must select the same columns in the
  // same order.
  dao::RowReader rs = id == 0 ? db.readRows(kTop) : db.readRows(kUnder, {id});
  QList<FolderNodeRow> rows;
  while (rs.next())
    rows.append({std::int32_t(rs.integer(0)), id, rs.text(1), rs.boolean(2)});
  return rows;
}

std::int64_t ChildFolderCount(dao::Database& db, std::int32_t id) {
  dao::Recordset rs = db.openRecordset(
      QStringLiteral("SELECT COUNT(ID) AS Cnt FROM Folders WHERE Parent = ?1 AND IsFolder"), {id});
  return rs.eof() ? 0 : rs.value(QStringLiteral("Cnt")).toLongLong();
}

ChildLoad PlanChildLoad(dao::Database& db, std::int32_t id, bool reload,
                        const std::function<bool(std::int32_t)>& hasNode,
                        const std::function<bool(std::int32_t)>& hasChildren,
                        const QSet<std::int32_t>& guard) {
  ChildLoad load;
  const QList<FolderNodeRow> rows = ChildFolders(db, id);
  QSet<std::int32_t> added;
  bool first = true;
  for (const FolderNodeRow& row : rows) {
    if (row.id == id || guard.contains(row.id)) {
      User::WriteLog(
          QStringLiteral("Folder [%1] is its own ancestor and is left out of [%2]").arg(row.id).arg(id),
          true, LOG_ERROR);
      continue;
    }
    const bool exists = hasNode(row.id);
    // Only the first child that passes the guard is asked about. Stopping here leaves the walked
    // list empty, so no placeholders are planned either.
    if (first && exists && !reload) break;
    first = false;
    if (!exists && !added.contains(row.id)) {
      load.add.append(row);
      added.insert(row.id);
    }
    load.listed.append(row.id);
  }
  QSet<std::int32_t> withChildren;
  for (const FolderNodeRow& row : rows)
    if (row.hasChildren) withChildren.insert(row.id);
  for (std::int32_t c : load.listed) {
    if (!withChildren.contains(c)) continue;
    // A child about to be added has no node yet, so it is recognised by the added set. An existing
    // node gets a placeholder only while it has no child nodes; otherwise a reload would give it a
    // second one.
    if (added.contains(c) || (hasNode(c) && !hasChildren(c))) load.placeholders.append(c);
  }
  return load;
}

// Compares the stored children with the shown nodes in one pass and sorts each difference into its
// list. One folder can land in several, for instance moved here, renamed and in need of a
// placeholder.
ChildSync PlanChildSync(dao::Database& db, std::int32_t id, const QList<ShownChild>& shown,
                        const std::function<std::optional<ShownChild>(std::int32_t)>& elsewhere,
                        const QSet<std::int32_t>& guard) {
  ChildSync sync;
  QHash<std::int32_t, ShownChild> here;
  for (const ShownChild& c : shown) here.insert(c.id, c);
  QSet<std::int32_t> listed;
  for (const FolderNodeRow& row : ChildFolders(db, id)) {
    if (row.id == id || guard.contains(row.id)) {
      User::WriteLog(
          QStringLiteral("Folder [%1] is its own ancestor and is left out of [%2]").arg(row.id).arg(id),
          true, LOG_ERROR);
      continue;
    }
    if (listed.contains(row.id)) continue;
    listed.insert(row.id);
    std::optional<ShownChild> node;
    if (const auto h = here.constFind(row.id); h != here.constEnd()) {
      node = *h;
    } else if (elsewhere && (node = elsewhere(row.id))) {
      // The condition above also keeps the node found elsewhere, so the name and placeholder
      // checks below apply to it too. Without a callback, a folder not shown here counts as new.
      sync.moveHere.append(row);
    } else {
      sync.add.append(row);
    }
    if (node && node->text != row.name) sync.renamed.append(row);
    // A new folder counts as a node without children, so it gets a placeholder as soon as it has
    // child folders. A node whose children are loaded lands in neither list.
    const ShownChild::Children children = node ? node->children : ShownChild::None;
    if (row.hasChildren && children == ShownChild::None) sync.placeholders.append(row.id);
    if (!row.hasChildren && children == ShownChild::Placeholder) sync.bare.append(row.id);
  }
  // A guarded child never entered the listed set, so a node shown for it is reported as gone.
  for (const ShownChild& c : shown)
    if (!listed.contains(c.id)) sync.gone.append(c.id);
  return sync;
}

// The comparison takes bytes and byte lengths. The two arrays must stay named locals, since the
// pointers passed on point into them.
int CompareFolderNames(const QString& a, const QString& b) {
  const QByteArray ua = a.toUtf8();
  const QByteArray ub = b.toUtf8();
  return dao::detail::compareDutch(ua.constData(), std::size_t(ua.size()), ub.constData(),
                                   std::size_t(ub.size()));
}

}  // namespace folders
