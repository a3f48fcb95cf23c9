#include "editing/delete_walks.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

#include "database/document_kind.h"
#include "editing/delete_group.h"
#include "database/step_hook.h"
#include "database/store_transaction.h"
#include "editing/delete_rows.h"
#include "editing/move_to_folder.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/row_reader.h"

namespace editing {

namespace {

void LogRed(const QString& text) { User::WriteLog(text, true, LOG_ERROR); }

void Progress(const DeleteHooks& h, qint32 value, qint32 max) {
  if (h.setProgress) h.setProgress(value, max);
}

bool Cancelled(const DeleteHooks& h) { return h.cancelled && h.cancelled(); }

void Removed(const DeleteHooks& h, qint32 id) {
  if (h.rowRemoved) h.rowRemoved(id);
}

struct Child {
  qint32 id = 0;
  bool isFolder = false;
  QVariant template1;
  QVariant name;
  QVariant database;
};

QList<Child> Children(qint32 folder) {
  QList<Child> children;
  // IsFolder is stored as -1 for true: subfolders come first.
  dao::RowReader row = g_dbMain.readRows(
      QStringLiteral("SELECT ID, ISFOLDER, TEMPLATE1, NAME, DATABASEID FROM FOLDERS WHERE PARENT = ?1 ORDER BY ISFOLDER"),
      {folder});
  const auto text = [&row](int column) { return row.isNull(column) ? QVariant() : QVariant(row.text(column)); };
  while (row.next()) {
    children << Child{qint32(row.integer(0)), row.boolean(1), text(2), text(3),
                      row.isNull(4) ? QVariant() : QVariant(qint32(row.integer(4)))};
  }
  return children;
}

struct Frame {
  qint32 folder = 0;
  QList<Child> children;
  QHash<qint32, int> siblings;  // id -> index in children
  QSet<qint32> heads;
  int next = 0;
  bool result = true;
};

// The document headed by child `head`: its rows with their DatabaseIDs;
// nullopt when some of its rows lie outside the folder (the document
// stays whole where it is).
std::optional<GroupDocument> Unit(const Child& head, const Frame& f, const FollowUpPages& pages) {
  GroupDocument doc;
  doc.id = head.id;
  doc.foundIn = f.folder;
  doc.rows << head.id;
  doc.databases << head.database;
  for (qint32 page : pages.of(head.id)) {
    const auto at = f.siblings.constFind(page);
    if (at == f.siblings.cend()) return std::nullopt;
    doc.rows << page;
    doc.databases << f.children[*at].database;
  }
  return doc;
}

enum class Gathered {
  Added,     // the document joined the group
  WithHead,  // a follow-up page: it goes with its head
  Kept,      // it stays (logged)
};

// One document of a folder walk: into the group, its pictures still to be
// looked up.
Gathered GatherUnit(const Child& child, const Frame& f, const FollowUpPages& pages, DeleteGroup& group,
                    const DeleteHooks& h) {
  const archive::DocumentKind kind = archive::documentKind(child.template1);
  std::optional<GroupDocument> doc;
  if (kind == archive::DocumentKind::MultipageFollow) {
    const std::optional<qint32> head = archive::multipageHeadId(child.template1);
    if (head && f.siblings.contains(*head)) return Gathered::WithHead;
    if (head && f.heads.contains(*head)) {
      // Its document lies in another folder: removing this page alone would
      // break that document.
      LogRed(QStringLiteral("Unable to delete document [%1]").arg(child.id));
      return Gathered::Kept;
    }
    // No head anywhere: the page is a document of its own.
    doc = GroupDocument{child.id, {child.id}, {child.database}, f.folder};
  } else {
    doc = Unit(child, f, pages);
    if (!doc) {
      LogRed(QStringLiteral("Unable to delete document [%1]").arg(child.id));
      return Gathered::Kept;
    }
  }
  Progress(h, 1, 4);
  if (h.setCaption)
    h.setCaption(Lanuage::FormatText(Lanuage::GetText(798, QStringLiteral("Deleting%n"))) +
                 (child.name.isNull() ? QString() : child.name.toString()));
  Progress(h, 2, 4);
  group.add(std::move(*doc));
  return Gathered::Added;
}

// The ids of every multipage head, to tell an orphaned page from one whose
// document lies elsewhere.
QSet<qint32> HeadsOf(const QList<Child>& children) {
  QSet<qint32> heads;
  for (const Child& c : children) {
    if (archive::documentKind(c.template1) != archive::DocumentKind::MultipageFollow) continue;
    const std::optional<qint32> head = archive::multipageHeadId(c.template1);
    if (!head) continue;
    if (g_dbMain.readRows(QStringLiteral("SELECT ID FROM FOLDERS WHERE ID = ?1"), {*head}).next())
      heads.insert(*head);
  }
  return heads;
}

Frame MakeFrame(qint32 folder) {
  Frame f;
  f.folder = folder;
  f.children = Children(folder);
  for (int i = 0; i < f.children.size(); ++i) f.siblings.insert(f.children[i].id, i);
  f.heads = HeadsOf(f.children);
  return f;
}

// After subfolder `sub` was walked: its row goes, with the group, when
// everything inside it did.
bool CloseSubfolder(qint32 sub, bool result, const DeleteHooks& h, DeleteGroup& group) {
  if (result && !Cancelled(h)) {
    group.addFolder(sub);
    return result;
  }
  LogRed(QStringLiteral("Not all subitems have been deleted: keep folder [%1]").arg(sub));
  return result;
}

// One walk over the subtree of id, everything below it as it was read.
bool WalkOnce(qint32 id, const DeleteHooks& h);

// How often a deletion looks again when another program keeps filing into
// the folder: each look takes what was filed meanwhile.
constexpr int kLooks = 16;

enum class LastLook { Removed, Named, Gone };

// The folder's own row, in one transaction with the look for anything that
// names it: that transaction's write lock keeps every other program's
// filing out until it commits, and each one checks its destination inside
// its own (archive::FolderStands).
LastLook RemoveUnlessNamed(qint32 id) {
  database::StoreTransaction tx(g_dbMain);
  if (FolderNamed(id)) return LastLook::Named;
  const bool removed = g_dbMain.execute(QStringLiteral("DELETE FROM FOLDERS WHERE ID = ?1 AND ISFOLDER"), {id}) > 0;
  tx.commit();
  return removed ? LastLook::Removed : LastLook::Gone;
}

// The walk, looked at again until nothing was filed under id meanwhile;
// then the folder's row goes with that last look when removeRow is set.
FolderDelete Looks(qint32 id, const DeleteHooks& h, bool removeRow) {
  if (id <= 0) return FolderDelete::Kept;
  for (int look = 0; look < kLooks; ++look) {
    if (!WalkOnce(id, h)) return FolderDelete::Kept;
    if (Cancelled(h)) return FolderDelete::Cancelled;
    archive::PassStep("delete folder: last look");
    try {
      if (removeRow) {
        const LastLook last = RemoveUnlessNamed(id);
        if (last != LastLook::Named) return last == LastLook::Removed ? FolderDelete::Removed : FolderDelete::Gone;
      } else if (!FolderNamed(id)) {
        return FolderDelete::Removed;
      }
    } catch (const dao::DaoError& e) {
      LogRed(QStringLiteral("Unable to delete folder [%1]: %2").arg(id).arg(e.description()));
      return FolderDelete::Kept;
    }
    // Another program filed something in the folder while it was emptied:
    // it goes the same way.
    User::WriteLog(QStringLiteral("Folder [%1] received new contents while it was deleted; deleting them too").arg(id),
                   true, LOG_INFO);
  }
  LogRed(QStringLiteral("Not all subitems have been deleted: keep folder [%1]").arg(id));
  return FolderDelete::Kept;
}

}  // namespace

QString RowName(qint32 id) {
  try {
    dao::Recordset rs = g_dbMain.openRecordset(QStringLiteral("SELECT NAME FROM FOLDERS WHERE ID = ?1"), {id});
    if (rs.eof()) return QString();
    const QVariant name = rs.value(QStringLiteral("NAME"));
    return name.isNull() ? QString() : name.toString();
  } catch (const dao::DaoError& e) {
    if (e.held()) throw;
    return QString();
  }
}

bool DBSubTreeDelete(qint32 id, const DeleteHooks& h) {
  const FolderDelete outcome = Looks(id, h, false);
  return outcome == FolderDelete::Removed || outcome == FolderDelete::Cancelled;
}

FolderDelete DeleteFolderTree(qint32 id, const DeleteHooks& h) { return Looks(id, h, true); }

namespace {

bool WalkOnce(qint32 id, const DeleteHooks& h) {
  std::vector<Frame> stack;
  QSet<qint32> seen{id};
  // Documents and emptied folders go in groups, whole documents each (see
  // delete_group.h); a folder's row joins a group only after everything
  // below it has joined one. Cancel is read before each child, and what
  // the group holds by then still goes.
  DeleteGroup group(h, id);
  bool flushed = true;
  const auto commitIfFull = [&](Frame& top) {
    if (!group.full()) return;
    if (!group.flush()) {
      flushed = false;
      top.result = false;
    }
  };
  std::optional<FollowUpPages> pages;
  try {
    // Template1 has no index: one pass finds the pages of every document.
    pages = FollowUpPages::Load(g_dbMain);
    stack.push_back(MakeFrame(id));
  } catch (const dao::DaoError& e) {
    LogRed(QStringLiteral("Unable to delete folder [%1]: %2").arg(id).arg(e.description()));
    return false;
  }
  for (;;) {
    Frame& top = stack.back();
    if (top.next >= top.children.size() || Cancelled(h)) {
      // The folder's documents are looked up before its row is judged.
      if (!group.resolve()) top.result = false;
      const bool result = top.result;
      const qint32 folder = top.folder;
      stack.pop_back();
      if (stack.empty()) return group.flush() && flushed && result;
      Frame& parent = stack.back();
      parent.result = CloseSubfolder(folder, result && parent.result && flushed, h, group);
      Progress(h, 4, 4);
      commitIfFull(parent);
      continue;
    }
    const Child child = top.children[top.next++];
    if (!child.isFolder) {
      Gathered gathered = Gathered::Kept;
      try {
        gathered = GatherUnit(child, top, *pages, group, h);
      } catch (const dao::DaoError& e) {
        LogRed(QStringLiteral("Unable to delete document [%1]: %2").arg(child.id).arg(e.description()));
      }
      if (gathered == Gathered::Kept) top.result = false;
      Progress(h, 4, 4);
      commitIfFull(top);
      continue;
    }
    Progress(h, 4, 4);
    if (seen.contains(child.id)) {
      // A damaged tree leads back to a folder on the way: it stays.
      LogRed(QStringLiteral("Not all subitems have been deleted: keep folder [%1]").arg(child.id));
      top.result = false;
      continue;
    }
    seen.insert(child.id);
    // Documents met before a subfolder (not the stored order) belong to
    // this frame: look them up while it is on top.
    if (!group.resolve()) top.result = false;
    try {
      stack.push_back(MakeFrame(child.id));
    } catch (const dao::DaoError&) {
      LogRed(QStringLiteral("Not all subitems have been deleted: keep folder [%1]").arg(child.id));
      stack.back().result = false;
    }
  }
}

}  // namespace

DocumentDelete DeleteDocument(qint32 id, const DeleteHooks& h, const std::function<void(int)>& onRows) {
  const QList<qint32> ids = DocumentRowIds(id);
  if (onRows) onRows(int(ids.size()));
  // Every picture is looked up (and the progress moved) before any row goes.
  QList<RowPicture> rows;
  const int n = int(ids.size());
  for (int k = 0; k < n; ++k) {
    Progress(h, k + 1, n);
    RowPicture row;
    const PictureState state = RowPictureOf(ids[k], h.openPicture, row);
    if (state == PictureState::Missing) {
      LogRed(QStringLiteral("Unable to delete document [%1]").arg(ids[k]));
      return DocumentDelete::Kept;
    }
    // Unreachable (the loader said why) or on read-only media: the row goes,
    // the picture stays.
    rows << row;
  }
  RemoveDocumentRows(rows);
  for (const RowPicture& row : rows) Removed(h, row.id);
  return DocumentDelete::Removed;
}

}  // namespace editing
