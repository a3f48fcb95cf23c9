#include "output/mail_list.h"

#include <QTreeWidget>

#include "folders/view_keys.h"

namespace output {
namespace {

MailItem itemOf(const QTreeWidgetItem* item) {
  return {folders::KeyOf(item), folders::TagOf(item).toInt(), item->text(0)};
}

}  // namespace

std::vector<MailItem> SelectedMailItems(QTreeWidget* list) {
  std::vector<MailItem> items;
  if (list == nullptr) return items;
  const int count = list->topLevelItemCount();
  for (int i = 0; i < count; ++i) {
    const QTreeWidgetItem* item = list->topLevelItem(i);
    if (item && item->isSelected()) items.push_back(itemOf(item));
  }
  return items;
}

std::optional<MailItem> CurrentMailItem(QTreeWidget* list) {
  if (list == nullptr) return std::nullopt;
  const QTreeWidgetItem* item = list->currentItem();
  if (item == nullptr) {
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    item = selected.front();
  }
  return itemOf(item);
}

}  // namespace output
