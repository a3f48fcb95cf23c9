#pragma once
// The entries of the search-result list: one per hit, with its key, the
// texts of its three columns, the keys of its Location and Date cells, its
// Tag and image. Everything goes through the list's key index, so a key is
// listed at most once.

#include <QBrush>
#include <QList>
#include <QPointer>
#include <QString>
#include <cstdint>

#include "folders/view_keys.h"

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

// Entries gathered apart from the list and placed at its end in one
// insertion, which costs far less than one insertion per entry. A key
// listed or gathered already is refused as AddSearchResult refuses it. What
// is not placed goes with the batch.
class SearchResultBatch {
 public:
  explicit SearchResultBatch(ListView* list);
  SearchResultBatch(const SearchResultBatch&) = delete;
  SearchResultBatch& operator=(const SearchResultBatch&) = delete;
  ListView* list() const { return list_.data(); }
  // AddSearchResult into the batch.
  bool add(const SearchResultRow& row);
  // HasSearchResult counting the gathered entries.
  bool contains(const QString& key) const;
  // The entries gathered so far placed at the list's end.
  void place();

 private:
  QPointer<ListView> list_;
  KeyedBatch<ListView> rows_;
  QBrush text_;
};
// Removes every entry.
void ClearSearchResults(ListView* list);
// Removes every entry whose Tag is one of ids: the entries of those
// documents, page hits included (they carry their head's id), after the
// documents were merged, split or lost pages and no longer are what the
// entries show. Returns how many went.
int DropSearchResultsOf(ListView* list, const QList<std::int32_t>& ids);
int SearchResultCount(const ListView* list);

}  // namespace folders
