#pragma once
// The search results kept true to the archive after documents or folders
// under them were moved or deleted: an entry whose row has gone, or is no
// longer of the kind the entry shows (a picture that became a page of
// another document, a multipage document taken apart), leaves the list; the
// others show the folder their document lies in now, as a search would.
// Entries are matched by their Tag: a page hit carries its head's id.

#include <QList>
#include <cstdint>

namespace dao {
class Database;
}

namespace folders {
class ListView;
}

namespace search {

// The entries of the documents and folders ids. When one of ids is a folder
// every entry is looked at, as anything below it may have moved with it.
void RefreshSearchResults(folders::ListView* list, dao::Database& db,
                          const QList<std::int32_t>& ids);
// Every entry (after a folder's contents went, whatever they were).
void RefreshSearchResults(folders::ListView* list, dao::Database& db);

}  // namespace search
