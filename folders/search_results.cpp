#include "folders/search_results.h"

#include <QSet>
#include <memory>

#include "folders/list_view.h"
#include "folders/view_keys.h"
#include "platform/ui/system_colours.h"

namespace folders {

bool AddSearchResult(ListView* list, const SearchResultRow& row) {
  if (!list) return false;
  if (KeysOf(list).contains(row.key)) return false;
  // Filled before it joins the list, so the list is told of it once.
  auto owned = std::make_unique<ListRow>(QStringList{row.text, row.location, row.date});
  ListRow* item = owned.get();
  SetCellKey(item, 0, row.key);
  SetCellKey(item, 1, row.key);
  SetCellKey(item, 2, row.dateKey);
  SetTag(item, 0, row.tag);
  const QBrush text(ui::windowTextColour(list->palette()));
  for (int c = 0; c < 3; ++c) item->setForeground(c, text);
  SetImage(item, row.image);  // the icon comes from the list's image table
  list->addTopLevelItem(std::move(owned));
  item->setSelected(false);
  return true;
}

SearchResultBatch::SearchResultBatch(ListView* list)
    : list_(list), rows_(list), text_(list ? QBrush(ui::windowTextColour(list->palette())) : QBrush()) {}

bool SearchResultBatch::add(const SearchResultRow& row) {
  if (!list_) return false;
  // Every cell filled, a null text as an empty one, as the entry one by
  // one fills them; the row's characters in one block.
  auto cell = [](const QString& text) { return text.isNull() ? QStringView(u"") : QStringView(text); };
  ListRowCells cells;
  cells.texts = {cell(row.text), cell(row.location), cell(row.date)};
  cells.keys = {row.key, row.key, row.dateKey};
  auto owned = std::make_unique<ListRow>(cells, row.image);
  SetTag(owned.get(), 0, row.tag);
  owned->setForegrounds(text_);
  // A row placed at the list's end is never selected. A key listed or
  // gathered already is refused here, in the one look-up of the key.
  return rows_.add(std::move(owned)) != nullptr;
}

bool SearchResultBatch::contains(const QString& key) const { return rows_.contains(key); }

void SearchResultBatch::place() {
  if (list_ && !rows_.empty()) rows_.place();
}

bool HasSearchResult(ListView* list, const QString& key) {
  return list && KeysOf(list).contains(key);
}

void ClearSearchResults(ListView* list) {
  if (list) ClearKeyed(list);
}

int DropSearchResultsOf(ListView* list, const QList<std::int32_t>& ids) {
  if (!list || ids.isEmpty() || list->topLevelItemCount() == 0) return 0;
  QSet<std::int32_t> gone(ids.begin(), ids.end());
  gone.remove(0);  // no document: an entry without a Tag reads as 0
  return list->listModel()->removeIf(
      [&gone](const ListRow& row) { return gone.contains(TagOf(&row).toInt()); });
}

int SearchResultCount(const ListView* list) { return list ? list->topLevelItemCount() : 0; }

}  // namespace folders
