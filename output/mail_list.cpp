/*
 * Copies rows of a list view into MailItem values, either the selected top-level rows or one
 * current row; a null list gives an empty result.
 */
#include "output/mail_list.h"

#include "folders/list_view.h"
#include "folders/view_keys.h"

namespace output {
namespace {

// The item must not be null; both callers check first. A Tag that is no number gives ID 0.
MailItem itemOf(const folders::ListRow* item) {
  return {folders::KeyOf(item), folders::TagOf(item).toInt(), item->text(0)};
}

}  // namespace

std::vector<MailItem> SelectedMailItems(folders::ListView* list) {
  std::vector<MailItem> items;
  if (list == nullptr) return items;
  const int count = list->topLevelItemCount();
  for (int i = 0; i < count; ++i) {
    const folders::ListRow* item = list->topLevelItem(i);
    if (item && item->isSelected()) items.push_back(itemOf(item));
  }
  return items;
}

std::optional<MailItem> CurrentMailItem(folders::ListView* list) {
  if (list == nullptr) return std::nullopt;
  // The current item comes first, without a look at whether it is selected; the first selected one
  // stands in when there is none.
  const folders::ListRow* item = list->currentItem();
  if (item == nullptr) {
    const QList<folders::ListRow*> selected = list->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    item = selected.front();
  }
  return itemOf(item);
}

}  // namespace output
