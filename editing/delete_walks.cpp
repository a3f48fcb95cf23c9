#include "editing/delete_walks.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

#include "database/document_kind.h"
#include "database/store_transaction.h"
#include "editing/delete_rows.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"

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
};

QList<Child> Children(qint32 folder) {
  QList<Child> children;
  // IsFolder is stored as -1 for true: subfolders come first.
  dao::Recordset rs = g_dbMain.openRecordset(
      QStringLiteral("SELECT ID, ISFOLDER, TEMPLATE1 FROM FOLDERS WHERE PARENT = ?1 ORDER BY ISFOLDER"), {folder});
  for (; !rs.eof(); rs.moveNext()) {
    children << Child{rs.value(QStringLiteral("ID")).toInt(), rs.value(QStringLiteral("ISFOLDER")).toBool(),
                      rs.value(QStringLiteral("TEMPLATE1"))};
  }
  return children;
}

// The rows of the document headed by child `head` that lie among the
// folder's children; nullopt when some of its rows lie elsewhere (the
// document stays whole where it is).
std::optional<QList<qint32>> UnitRows(qint32 head, const QSet<qint32>& siblings) {
  QList<qint32> rows = DocumentRowIds(head);
  for (qint32 id : rows)
    if (!siblings.contains(id)) return std::nullopt;
  if (rows.isEmpty()) rows << head;
  return rows;
}

// Looks up the pictures of `rows`; the whole document stays when a picture
// row is missing or its sub database cannot be opened (a folder walk never
// leaves rows without their pictures). A picture on read-only media stays
// where it is and its rows go.
std::optional<QList<RowPicture>> Pictures(const QList<qint32>& rows, const DeleteHooks& h,
                                          bool keepUnreachable, bool& kept) {
  QList<RowPicture> out;
  kept = false;
  for (qint32 id : rows) {
    RowPicture row;
    const PictureState state = RowPictureOf(id, h.openPicture, row);
    if (state == PictureState::Missing || (state == PictureState::Unreachable && keepUnreachable)) {
      kept = true;
      return std::nullopt;
    }
    out << row;
  }
  return out;
}

// One document of a folder walk; false when it stays.
bool DeleteUnit(const Child& child, const QSet<qint32>& siblings, const QSet<qint32>& heads,
                const DeleteHooks& h) {
  const archive::DocumentKind kind = archive::documentKind(child.template1);
  QList<qint32> rows;
  if (kind == archive::DocumentKind::MultipageFollow) {
    const std::optional<qint32> head = archive::multipageHeadId(child.template1);
    if (head && siblings.contains(*head)) return true;  // goes with its head
    if (head && heads.contains(*head)) {
      // Its document lies in another folder: removing this page alone would
      // break that document.
      LogRed(QStringLiteral("Unable to delete document [%1]").arg(child.id));
      return false;
    }
    rows << child.id;  // no head anywhere: the page is a document of its own
  } else {
    const std::optional<QList<qint32>> unit = UnitRows(child.id, siblings);
    if (!unit) {
      LogRed(QStringLiteral("Unable to delete document [%1]").arg(child.id));
      return false;
    }
    rows = *unit;
  }
  Progress(h, 1, 4);
  if (h.setCaption) h.setCaption(Lanuage::FormatText(Lanuage::GetText(798, QStringLiteral("Deleting%n"))) + RowName(child.id));
  Progress(h, 2, 4);
  bool kept = false;
  const std::optional<QList<RowPicture>> pictures = Pictures(rows, h, true, kept);
  if (!pictures) {
    Progress(h, 4, 4);
    LogRed(QStringLiteral("Unable to delete document [%1]").arg(child.id));
    return false;
  }
  try {
    RemoveDocumentRows(*pictures);
  } catch (const dao::DaoError& e) {
    LogRed(QStringLiteral("Unable to delete document [%1]: %2").arg(child.id).arg(e.description()));
    return false;
  }
  for (const RowPicture& row : *pictures) Removed(h, row.id);
  Progress(h, 4, 4);
  return true;
}

// The ids of every multipage head, to tell an orphaned page from one whose
// document lies elsewhere.
QSet<qint32> HeadsOf(const QList<Child>& children) {
  QSet<qint32> heads;
  for (const Child& c : children) {
    if (archive::documentKind(c.template1) != archive::DocumentKind::MultipageFollow) continue;
    const std::optional<qint32> head = archive::multipageHeadId(c.template1);
    if (!head) continue;
    if (!g_dbMain.openRecordset(QStringLiteral("SELECT ID FROM FOLDERS WHERE ID = ?1"), {*head}).eof())
      heads.insert(*head);
  }
  return heads;
}

struct Frame {
  qint32 folder = 0;
  QList<Child> children;
  QSet<qint32> siblings;
  QSet<qint32> heads;
  int next = 0;
  bool result = true;
};

Frame MakeFrame(qint32 folder) {
  Frame f;
  f.folder = folder;
  f.children = Children(folder);
  for (const Child& c : f.children) f.siblings.insert(c.id);
  f.heads = HeadsOf(f.children);
  return f;
}

// Emptied subfolders wait here and go together, in one transaction, before
// the next document and at the end: a walk through thousands of empty
// levels then costs one commit, not one each. A folder's row still goes
// only with or after everything below it.
class PendingFolders {
 public:
  explicit PendingFolders(const DeleteHooks& h) : h_(h) {}
  void add(qint32 id) { ids_ << id; }
  // False when a row could not be removed (it stays, logged).
  bool flush() {
    if (ids_.isEmpty()) return true;
    const QList<qint32> ids = std::exchange(ids_, {});
    QList<qint32> gone;
    bool ok = true;
    try {
      database::StoreTransaction tx(g_dbMain);
      for (qint32 id : ids) {
        if (g_dbMain.execute(QStringLiteral("DELETE FROM FOLDERS WHERE ID = ?1"), {id}) == 0) {
          LogRed(QStringLiteral("Unable to delete reference [%1]").arg(id));
          ok = false;
        } else {
          gone << id;
        }
      }
      tx.commit();
    } catch (const dao::DaoError& e) {
      for (qint32 id : ids) LogRed(QStringLiteral("Unable to delete reference [%1]: %2").arg(id).arg(e.description()));
      return false;
    }
    for (qint32 id : gone) Removed(h_, id);
    return ok;
  }

 private:
  const DeleteHooks& h_;
  QList<qint32> ids_;
};

// After subfolder `sub` was walked: its row goes when everything inside it did.
bool CloseSubfolder(qint32 sub, bool result, const DeleteHooks& h, PendingFolders& pending) {
  if (result && !Cancelled(h)) {
    pending.add(sub);
    return result;
  }
  LogRed(QStringLiteral("Not all subitems have been deleted: keep folder [%1]").arg(sub));
  return result;
}

}  // namespace

QString RowName(qint32 id) {
  try {
    dao::Recordset rs = g_dbMain.openRecordset(QStringLiteral("SELECT NAME FROM FOLDERS WHERE ID = ?1"), {id});
    if (rs.eof()) return QString();
    const QVariant name = rs.value(QStringLiteral("NAME"));
    return name.isNull() ? QString() : name.toString();
  } catch (const dao::DaoError&) {
    return QString();
  }
}

bool DBSubTreeDelete(qint32 id, const DeleteHooks& h) {
  if (id <= 0) return false;
  std::vector<Frame> stack;
  QSet<qint32> seen{id};
  PendingFolders pending(h);
  bool flushed = true;
  try {
    stack.push_back(MakeFrame(id));
  } catch (const dao::DaoError& e) {
    LogRed(QStringLiteral("Unable to delete folder [%1]: %2").arg(id).arg(e.description()));
    return false;
  }
  for (;;) {
    Frame& top = stack.back();
    if (top.next >= top.children.size() || Cancelled(h)) {
      const bool result = top.result;
      const qint32 folder = top.folder;
      stack.pop_back();
      if (stack.empty()) return pending.flush() && flushed && result;
      Frame& parent = stack.back();
      parent.result = CloseSubfolder(folder, result && parent.result && flushed, h, pending);
      Progress(h, 4, 4);
      continue;
    }
    const Child child = top.children[top.next++];
    if (!child.isFolder) {
      if (!pending.flush()) flushed = false;
      bool ok = false;
      try {
        ok = DeleteUnit(child, top.siblings, top.heads, h);
      } catch (const dao::DaoError& e) {
        LogRed(QStringLiteral("Unable to delete document [%1]: %2").arg(child.id).arg(e.description()));
      }
      if (!ok) top.result = false;
      Progress(h, 4, 4);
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
    try {
      stack.push_back(MakeFrame(child.id));
    } catch (const dao::DaoError&) {
      LogRed(QStringLiteral("Not all subitems have been deleted: keep folder [%1]").arg(child.id));
      top.result = false;
    }
  }
}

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
