/*
 * Keeps the one FilingWindow that the filing commands share and carries out their changes to its
 * lists. Rows are found through the list's key index or by a scan of the top-level items. Adding,
 * removing and rekeying go through the folders helpers and that index, so that keys and rows stay
 * in step. The functions that find or remove rows treat a null list as an empty one.
 */
#include "commandserver/ecf_filing_window.h"

#include <QAbstractItemView>
#include <QTreeWidget>

#include "folders/item_keys.h"
#include "folders/view_keys.h"
#include "foundations/custom_date.h"

namespace ECF {

namespace {
FilingWindow& window() {
  static FilingWindow w;
  return w;
}
}  // namespace

// Replaces the whole record; passing {} leaves its pointers null, which commands have to check
// for.
void SetFilingWindow(FilingWindow w) { window() = std::move(w); }
FilingWindow& Filing() { return window(); }

// Walks the rows by index because selectedItems() promises no particular order.
QList<std::int32_t> SelectedIdsInListOrder(QTreeWidget* list) {
  QList<std::int32_t> ids;
  for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = list->topLevelItem(i);
    if (item->isSelected()) ids.append(folders::lvSubstractIDFromKey(folders::KeyOf(item)));
  }
  return ids;
}

QTreeWidgetItem* ListItemByKey(QTreeWidget* list, const QString& key) {
  return list ? folders::KeysOf(list).find(key) : nullptr;
}

QTreeWidgetItem* ListItemByTag(QTreeWidget* list, std::int32_t id) {
  for (int i = 0; list && i < list->topLevelItemCount(); ++i)
    if (folders::TagOf(list->topLevelItem(i)).toInt() == id) return list->topLevelItem(i);
  return nullptr;
}

QTreeWidgetItem* ListItemById(QTreeWidget* list, std::int32_t id) {
  for (int i = 0; list && i < list->topLevelItemCount(); ++i)
    if (folders::lvSubstractIDFromKey(folders::KeyOf(list->topLevelItem(i))) == id)
      return list->topLevelItem(i);
  return nullptr;
}

// The key index holds item pointers, so a row is not simply deleted here but removed through the
// helper for keyed items.
void RemoveListItem(QTreeWidget* list, QTreeWidgetItem* item) {
  if (list && item) folders::RemoveKeyedItem(list, item);
}

void RemoveListItemByKey(QTreeWidget* list, const QString& key) {
  RemoveListItem(list, ListItemByKey(list, key));
}

void RemoveAllListItems(QTreeWidget* list) {
  if (list) folders::ClearKeyed(list);
}

void SelectOnlyListItem(QTreeWidget* list, QTreeWidgetItem* item) {
  if (!list || !item) return;
  const auto mode = list->selectionMode();
  // In single selection mode choosing the item drops any other choice. The list's own mode is put
  // back afterwards.
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->clearSelection();
  list->setCurrentItem(item);
  item->setSelected(true);
  list->setSelectionMode(mode);
  list->scrollToItem(item);
}

QTreeWidgetItem* SelectedListItem(QTreeWidget* list) {
  if (!list) return nullptr;
  // Qt keeps current and selected apart, so the current row may be unselected while others are
  // selected.
  QTreeWidgetItem* current = list->currentItem();
  if (current && current->isSelected()) return current;
  const QList<QTreeWidgetItem*> selected = list->selectedItems();
  return selected.isEmpty() ? nullptr : selected.first();
}

void SetListItemText(QTreeWidgetItem* item, int column, const QString& text) {
  if (item) item->setText(column, text);
}

void SetListItemDate(QTreeWidgetItem* item, const QString& storedDate) {
  if (!item) return;
  item->setText(2, CustomDate::FormatDisplayDate(storedDate));
  // The display text need not sort in date order, so the column gets a key made from the stored
  // date.
  folders::SetCellKey(item, 2, folders::DateKey(storedDate));
}

QTreeWidgetItem* AddDocumentListItem(QTreeWidget* list, const QString& key, const QString& text,
                                     int image, const QString& storedDate, const QString& pages) {
  QTreeWidgetItem* item = folders::AddKeyedItem(list, nullptr, key, text);
  if (!item) return nullptr;
  folders::SetImage(item, image);
  SetListItemDate(item, storedDate);
  item->setText(1, pages);
  return item;
}

void RekeyMultipageItem(QTreeWidget* list, QTreeWidgetItem* item, std::int32_t head) {
  if (!list || !item) return;
  const QString oldKey = folders::KeyOf(item);
  const QString newKey = folders::ItemKey(folders::kMultipagePrefix, head);
  auto& keys = folders::KeysOf(list);
  // If the first page of a three-page item MK5 went and 6 is the new head, the key becomes MK6,
  // the tag 6 and the count 2. If a later page went, the head and key stay and only the count
  // drops.
  if (oldKey != newKey) {
    keys.remove(oldKey);
    folders::SetCellKey(item, 0, newKey);
    keys.add(newKey, item);
  }
  folders::SetTag(item, 0, head);
  item->setText(1, QString::number(item->text(1).toInt() - 1));
}

void UnselectTreeNode(QTreeWidget* tree) {
  if (!tree) return;
  // selectedItems() returns a list of its own, so unselecting nodes does not disturb the loop.
  for (QTreeWidgetItem* node : tree->selectedItems()) node->setSelected(false);
}

}  // namespace ECF
