/*
 * Carries a list row from one list to another as a plain value. EntryOf finds the row by key and
 * reads its cells, AppendEntry writes such a value into a new row, and RemoveEntry takes a row out
 * by key. A null list is accepted by all three.
 */
#include "shell/document_list_items.h"

#include "folders/list_view.h"
#include "folders/view_keys.h"

namespace shell {

std::optional<DocumentListEntry> EntryOf(folders::ListView* list, const QString& key) {
  folders::ListRow* item = list ? folders::KeysOf(list).find(key) : nullptr;
  if (!item) return std::nullopt;
  DocumentListEntry e;
  e.key = key;
  e.text = item->text(0);
  e.image = folders::ImageOf(item);
  e.dateText = item->text(2);
  e.dateKey = folders::KeyOf(item, 2);
  e.dateTag = folders::TagOf(item, 2);
  // A tag that cannot be converted to a number becomes 0.
  e.tag = folders::TagOf(item).toInt();
  return e;
}

void AppendEntry(folders::ListView* list, const DocumentListEntry& e) {
  if (!list) return;
  folders::ListRow* item = folders::AddKeyedItem(list, nullptr, e.key, e.text);
  // No new row for a taken key, so there is nothing to fill in.
  if (!item) return;
  folders::SetImage(item, e.image);
  item->setText(1, e.pages);
  item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  item->setText(2, e.dateText);
  folders::SetCellKey(item, 2, e.dateKey);
  if (e.dateTag.isValid()) folders::SetTag(item, 2, e.dateTag);
  folders::SetTag(item, 0, e.tag);
}

bool RemoveEntry(folders::ListView* list, const QString& key) {
  folders::ListRow* item = list ? folders::KeysOf(list).find(key) : nullptr;
  if (!item) return false;
  folders::RemoveKeyedItem(list, item);
  return true;
}

}  // namespace shell
