#include "search/search_results_sync.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantList>

#include "folders/entry_check.h"
#include "folders/item_keys.h"
#include "database/id_runs.h"
#include "folders/list_view.h"
#include "folders/view_keys.h"
#include "foundations/log_writer.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "search/find_path.h"
#include "search/hit_entry.h"

namespace search {

namespace {

// What rows ids are now, by id, each as a search would list it; an id
// without a row, or with one a search could not read, is missing.
QHash<std::int32_t, HitEntry> CurrentEntries(dao::Database& db, const QList<std::int32_t>& ids) {
  QHash<std::int32_t, HitEntry> entries;
  QHash<QString, QString> dates;
  archive::ForEachIdRun(
      db, ids,
      QStringLiteral(
          "SELECT ID, Name, Date, Parent, IsFolder, Template1, Page FROM Folders WHERE ID IN ("),
      [&](dao::Recordset& rs) {
        const HitReader reader(rs);
        for (; !rs.eof(); rs.moveNext()) {
          try {
            const HitRow row = reader.read();
            entries.insert(row.id.toInt(), MakeHitEntry(row, dates));
          } catch (const dao::DaoError&) {
            // A row no search could list: its entries name nothing.
          }
        }
      });
  return entries;
}

// Whether the entry keyed `key` with this Tag still shows the row it was
// made of, now read as `now`.
bool StillShows(const QString& key, std::int32_t tag, const HitEntry& now) {
  return now.listed && folders::StillShows(key, tag, now.key);
}

// The Location texts, per parent folder, as the search writes them.
class Locations {
 public:
  explicit Locations(dao::Database& db) : db_(db) {}

  QString of(const HitEntry& entry) {
    if (!entry.hasParent || entry.parentError != 0) return QString();
    auto known = paths_.constFind(entry.parent);
    if (known != paths_.constEnd()) return *known;
    QString path;
    try {
      path = FindPath(
          [this](std::int32_t id) {
            auto it = rows_.constFind(id);
            if (it == rows_.constEnd()) it = rows_.insert(id, ReadFolderRow(db_, id));
            return *it;
          },
          entry.parent, false, -1);
    } catch (const dao::DaoError&) {
      // A damaged tree: no place, as the search shows none.
    }
    paths_.insert(entry.parent, path);
    return path;
  }

 private:
  dao::Database& db_;
  QHash<std::int32_t, QString> paths_;
  QHash<std::int32_t, FolderRow> rows_;
};

// The entries whose Tag is in `only` (every entry when it is null).
void Refresh(folders::ListView* list, dao::Database& db, const QSet<std::int32_t>* only) {
  QList<std::int32_t> tags;
  QSet<std::int32_t> looked;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    const std::int32_t tag = folders::TagOf(list->topLevelItem(i)).toInt();
    if ((only && !only->contains(tag)) || looked.contains(tag)) continue;
    looked.insert(tag);
    tags << tag;
  }
  if (tags.isEmpty()) return;
  QHash<std::int32_t, HitEntry> now;
  try {
    now = CurrentEntries(db, tags);
  } catch (const dao::DaoError& e) {
    // Unread, nothing is known to be wrong: the entries stay as they are.
    User::WriteLog(QStringLiteral("Unable to bring the search results up to date: %1 (%2)")
                       .arg(e.description())
                       .arg(e.number()),
                   true, LOG_ERROR);
    return;
  }
  list->listModel()->removeIf([&](const folders::ListRow& row) {
    const std::int32_t tag = folders::TagOf(&row).toInt();
    if (!looked.contains(tag)) return false;
    const auto it = now.constFind(tag);
    return it == now.constEnd() || !StillShows(folders::KeyOf(&row), tag, *it);
  });
  Locations places(db);
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    folders::ListRow* row = list->topLevelItem(i);
    const std::int32_t tag = folders::TagOf(row).toInt();
    if (!looked.contains(tag)) continue;
    const QString place = places.of(now.value(tag));
    if (row->text(1) != place) row->setText(1, place);
  }
}

bool Usable(folders::ListView* list, dao::Database& db) {
  return list && list->topLevelItemCount() > 0 && db.isOpen();
}

}  // namespace

void RefreshSearchResults(folders::ListView* list, dao::Database& db,
                          const QList<std::int32_t>& ids) {
  if (ids.isEmpty() || !Usable(list, db)) return;
  bool folder = false;
  try {
    for (const HitEntry& e : CurrentEntries(db, ids)) folder = folder || e.folder;
  } catch (const dao::DaoError&) {
    folder = true;  // not known: every entry is looked at
  }
  if (folder) {
    Refresh(list, db, nullptr);
    return;
  }
  const QSet<std::int32_t> only(ids.begin(), ids.end());
  Refresh(list, db, &only);
}

void RefreshSearchResults(folders::ListView* list, dao::Database& db) {
  if (Usable(list, db)) Refresh(list, db, nullptr);
}

}  // namespace search
