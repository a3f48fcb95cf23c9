#include "editing/delete_group.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <utility>

#include "database/step_hook.h"
#include "foundations/program_state/database_globals.h"
#include "database/sub_database.h"
#include "foundations/log_writer.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/row_reader.h"

namespace editing {

namespace {

DeleteGroupLimits& limits() {
  static DeleteGroupLimits l;
  return l;
}

void LogRed(const QString& text) { User::WriteLog(text, true, LOG_ERROR); }

// The order rows are looked up in: the sub database open now first (one
// open fewer), then by number; rows naming none before all.
class SubOrder {
 public:
  int operator()(const QVariant& database) {
    if (database.isNull() || !database.isValid()) return -2;
    const int id = database.toInt();
    const auto known = open_.constFind(id);
    const bool isOpen = known != open_.cend() ? *known : *open_.insert(id, isOpenNow(id));
    return isOpen ? -1 : id;
  }

 private:
  static bool isOpenNow(int id) {
    if (g_sOpenSubDatabase.isEmpty()) return false;
    try {
      return archive::subDatabaseFileOf(g_dbMain, g_sOpenDatabase, id) == g_sOpenSubDatabase;
    } catch (const dao::DaoError&) {
      return false;  // only the order suffers
    }
  }

  QHash<int, bool> open_;
};

// Whether folders still lie in the subtree of top, read under the group's
// transaction: up the Parent links until top, a folder already answered,
// the top level, a row that is gone or a folder met before. Each folder is
// read once, so that a deep subtree costs a walk up once, not once a folder.
class SubtreeLook {
 public:
  explicit SubtreeLook(qint32 top) : top_(top) {}
  bool operator()(qint32 folder) {
    QList<qint32> chain;
    QSet<qint32> seen;
    bool inside = false;
    for (qint32 f = folder;;) {
      if (f == top_) {
        inside = true;
        break;
      }
      if (const auto known = known_.constFind(f); known != known_.cend()) {
        inside = *known;
        break;
      }
      if (f <= 0 || seen.contains(f)) break;
      seen.insert(f);
      chain << f;
      dao::RowReader row = g_dbMain.readRows(QStringLiteral("SELECT PARENT FROM FOLDERS WHERE ID = ?1"), {f});
      if (!row.next()) break;
      f = row.isNull(0) ? 0 : qint32(row.integer(0));
    }
    for (qint32 f : chain) known_.insert(f, inside);
    return inside;
  }

 private:
  qint32 top_;
  QHash<qint32, bool> known_;
};

}  // namespace

DeleteGroupLimits SetDeleteGroupLimits(DeleteGroupLimits l) { return std::exchange(limits(), l); }

DeleteGroup::DeleteGroup(const DeleteHooks& hooks, qint32 top) : h_(hooks), top_(top) {}

void DeleteGroup::add(GroupDocument document) {
  if (!started_.isValid()) started_.start();
  ++documents_;
  unresolved_ << std::move(document);
}

void DeleteGroup::addFolder(qint32 id) {
  if (!started_.isValid()) started_.start();
  entries_ << Entry{id, true};
  folders_ << id;
}

bool DeleteGroup::full() const {
  return documents_ >= limits().documents ||
         (started_.isValid() && started_.elapsed() >= limits().milliseconds);
}

bool DeleteGroup::resolve() {
  if (unresolved_.isEmpty()) return true;
  const QList<GroupDocument> docs = std::exchange(unresolved_, {});
  struct LookUp {
    int doc = 0;
    int row = 0;
    int sub = 0;
  };
  QList<LookUp> order;
  QList<QList<RowPicture>> found(docs.size());
  SubOrder subOrder;
  for (int d = 0; d < docs.size(); ++d) {
    found[d].resize(docs[d].rows.size());
    for (int r = 0; r < docs[d].rows.size(); ++r) order << LookUp{d, r, subOrder(docs[d].databases.value(r))};
  }
  std::stable_sort(order.begin(), order.end(), [](const LookUp& a, const LookUp& b) { return a.sub < b.sub; });
  QList<bool> kept(docs.size(), false);
  QList<QString> why(docs.size());
  for (const LookUp& l : order) {
    if (kept[l.doc]) continue;
    const QVariant database = docs[l.doc].databases.value(l.row);
    const QString heldKey = database.isValid() && !database.isNull() ? database.toString() : QString();
    if (const auto known = held_.constFind(heldKey); !heldKey.isEmpty() && known != held_.cend()) {
      kept[l.doc] = true;
      why[l.doc] = *known;
      continue;
    }
    PictureState state = PictureState::Unreachable;
    try {
      state = RowPictureOf(docs[l.doc].rows[l.row], h_.openPicture, found[l.doc][l.row], database);
    } catch (const dao::DaoError& e) {
      why[l.doc] = e.description();
      if (!heldKey.isEmpty()) held_.insert(heldKey, e.description());
    }
    // A folder walk never leaves rows without their pictures.
    if (state == PictureState::Missing || state == PictureState::Unreachable) kept[l.doc] = true;
  }
  bool ok = true;
  for (int d = 0; d < docs.size(); ++d) {
    if (kept[d]) {
      LogRed(why[d].isEmpty() ? QStringLiteral("Unable to delete document [%1]").arg(docs[d].id)
                              : QStringLiteral("Unable to delete document [%1]: %2").arg(docs[d].id).arg(why[d]));
      ok = false;
      continue;
    }
    for (RowPicture& row : found[d]) row.foundIn = docs[d].foundIn;
    entries_ << Entry{docs[d].id, false};
    rows_ << found[d];
    rowCounts_ << int(found[d].size());
  }
  return ok;
}

bool DeleteGroup::flush() {
  bool ok = resolve();
  QList<Entry> entries = std::exchange(entries_, {});
  QList<RowPicture> rows = std::exchange(rows_, {});
  QList<int> rowCounts = std::exchange(rowCounts_, {});
  const QList<qint32> folders = std::exchange(folders_, {});
  documents_ = 0;
  started_.invalidate();
  if (!entries.isEmpty()) archive::PassStep("delete folder: group goes");
  RowsRemoval removal;
  // Each try that finds rows moved away drops their documents, so the
  // tries end.
  for (;;) {
    if (entries.isEmpty()) return ok;
    try {
      SubtreeLook inside(top_);
      removal = RemoveDocumentRows(rows, folders, [&inside](qint32 folder) { return inside(folder); });
    } catch (const dao::DaoError& e) {
      // Nothing of the group went.
      for (const Entry& entry : entries)
        LogRed((entry.folder ? QStringLiteral("Unable to delete reference [%1]: %2")
                             : QStringLiteral("Unable to delete document [%1]: %2"))
                   .arg(entry.id)
                   .arg(e.description()));
      return false;
    }
    if (removal.movedAway.isEmpty()) break;
    // Another program moved (or removed) these documents since the walk
    // found them: they stay where they lie now, and the rest goes.
    const QSet<qint32> moved(removal.movedAway.begin(), removal.movedAway.end());
    QList<Entry> keptEntries;
    QList<RowPicture> keptRows;
    QList<int> keptCounts;
    int next = 0;
    int doc = 0;
    for (const Entry& entry : entries) {
      if (entry.folder) {
        keptEntries << entry;
        continue;
      }
      const QList<RowPicture> docRows = rows.mid(next, rowCounts[doc]);
      next += rowCounts[doc++];
      const bool away = std::any_of(docRows.begin(), docRows.end(),
                                    [&moved](const RowPicture& r) { return moved.contains(r.id); });
      if (away) continue;
      keptEntries << entry;
      keptRows << docRows;
      keptCounts << int(docRows.size());
    }
    entries = std::move(keptEntries);
    rows = std::move(keptRows);
    rowCounts = std::move(keptCounts);
  }
  const QSet<qint32> gone(removal.foldersGone.begin(), removal.foldersGone.end());
  if (gone.size() + removal.foldersKept.size() != folders.size()) ok = false;
  // The search results learn of each row in the order the walk let it go.
  if (h_.rowRemoved) {
    int next = 0;
    int doc = 0;
    for (const Entry& entry : entries) {
      if (entry.folder) {
        if (gone.contains(entry.id)) h_.rowRemoved(entry.id);
        continue;
      }
      for (int k = 0; k < rowCounts[doc]; ++k) h_.rowRemoved(rows[next++].id);
      ++doc;
    }
  }
  return ok;
}

}  // namespace editing
