#include "folders/search_results.h"

#include <QTreeWidget>

#include "folders/view_keys.h"

namespace folders {

bool AddSearchResult(QTreeWidget* list, const SearchResultRow& row) {
  if (!list) return false;
  KeyIndex<QTreeWidgetItem>& keys = KeysOf(list);
  if (keys.contains(row.key)) return false;
  // Filled before it joins the list, so the list is told of it once.
  auto* item = new QTreeWidgetItem(QStringList{row.text, row.location, row.date});
  SetCellKey(item, 0, row.key);
  SetCellKey(item, 1, row.key);
  SetCellKey(item, 2, row.dateKey);
  SetTag(item, 0, row.tag);
  const QBrush text = list->palette().brush(QPalette::Text);
  for (int c = 0; c < 3; ++c) item->setForeground(c, text);
  keys.add(row.key, item);
  list->addTopLevelItem(item);
  SetImage(item, row.image);  // the icon comes from the list's image table
  item->setSelected(false);
  return true;
}

bool HasSearchResult(QTreeWidget* list, const QString& key) {
  return list && KeysOf(list).contains(key);
}

void ClearSearchResults(QTreeWidget* list) {
  if (list) ClearKeyed(list);
}

int SearchResultCount(const QTreeWidget* list) { return list ? list->topLevelItemCount() : 0; }

}  // namespace folders
