#pragma once
// Whether entries of the document list and the search results still are
// what they show. Another program on the same archive may have deleted a
// document since the list was filled, taken a page from it, merged it into
// another or split it; an entry then names a row that is gone or is
// something else now. The lists ask here before they act on an entry.

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

#include "folders/folder_rows.h"

namespace dao {
class Database;
}

namespace folders {

enum class EntryList { Documents, SearchResults };

// An entry as its list shows it.
struct ShownEntry {
  QString key;
  std::int32_t tag = 0;
  QString pages;    // the document list's page column
  QString text;     // the document list's name column
  QString dateKey;  // the date column's sort key: "DT" + the stored date
};

enum class EntryFate {
  Stands,   // still the document (or folder) it shows
  Changed,  // the document list shows it as it is now: see EntryNow::row
  Gone,     // nothing the entry could show: it leaves its list
};

struct EntryNow {
  EntryFate fate = EntryFate::Stands;
  FolderListRow row;  // Changed: the entry as a folder's list shows it now
};

// The key a row has in the lists now: "FK" + id for a folder, none for a
// follow-up page (a page of another document), else the document's kind
// prefix + id.
QString EntryKeyOf(std::int32_t id, bool isFolder, const QString& template1);

// Whether the entry keyed `key` with Tag `tag` still shows its row, which
// the lists now key `keyNow` (empty: no entry). A page hit is its head's:
// the head must still head a multipage document.
bool StillShows(const QString& key, std::int32_t tag, const QString& keyNow);

// What became of each entry of `list`, in the order given. An entry of the
// document list whose document is now something else than the entry
// shows (a picture merged into a multipage document, a multipage document
// split, or with other pages) is Changed when it is still a document of
// its own, else Gone; a page of a multipage document whose head is not
// listed (`listed` tells whether the list has an entry of an id) shows that
// document, and so does a deleted multipage head's former page 2 that now
// heads its pages in `folder` under the same name and date (folder -1:
// not looked for). A search hit that no longer shows
// its row, or a page hit past its document's last page, is Gone. Up
// entries always stand. Throws dao::DaoError when the rows cannot be read.
QList<EntryNow> CheckEntries(dao::Database& db, EntryList list, const QList<ShownEntry>& entries,
                             std::int64_t folder = -1,
                             const std::function<bool(std::int32_t id)>& listed = {});

}  // namespace folders
