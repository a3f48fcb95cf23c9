#pragma once
// The two searches over Folders, each inside the run frame and filling the
// dialog's result list: the advanced search by field criteria (one
// statement, in batches over a folder's subtree) and the simple search by
// free terms tested in code on every row.

#include <QList>
#include <cstdint>
#include <functional>

#include "search/search_criteria.h"
#include "search/search_window.h"

namespace dao {
class Database;
}

namespace search {

// The ids of every folder below a folder; pumps events as it goes.
using SubFolderSource = std::function<QList<std::int32_t>(std::int32_t folderId)>;

// folderId: the folder of a this-folder search (0: the top level, which
// restricts nothing). db null or closed: the run ends with error 91.
void RunAdvancedSearch(SearchWindow* dialog, dao::Database* db, const SearchCriteria& criteria,
                       std::int32_t folderId, const SubFolderSource& subFolders);

// foldersOnly only chooses the summary's wording; the terms decide alone.
void RunSimpleSearch(SearchWindow* dialog, dao::Database* db, const QString& text);

}  // namespace search
