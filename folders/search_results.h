#pragma once
// The entries of the search-result list: one per hit, with its key, the
// texts of its three columns, the keys of its Location and Date cells, its
// Tag and image. Everything goes through the list's key index, so a key is
// listed at most once.

#include <QString>
#include <cstdint>



namespace folders {

class ListView;

struct SearchResultRow {
  QString key;
  QString text;
  int image = 0;
  QString location;
  QString date;
  QString dateKey;
  std::int32_t tag = 0;
};

// Appends the entry, not selected, in the list's text colour. False, and
// nothing changes, when its key is listed already.
bool AddSearchResult(ListView* list, const SearchResultRow& row);
// Whether an entry with exactly this key is listed.
bool HasSearchResult(ListView* list, const QString& key);
// Removes every entry.
void ClearSearchResults(ListView* list);
int SearchResultCount(const ListView* list);

}  // namespace folders
