#pragma once
// Items of the document list made by the move and the copy commands: a
// search hit moved into the folder the list shows, a copy made there. The
// only direct access of those commands to the list widgets.

#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace folders {
class ListView;
class ListRow;
}  // namespace folders

namespace shell {

// What an appended item shows: its key, text and icon, the page count
// column, the date column with its key and tag, and the row id as Tag.
struct DocumentListEntry {
  QString key;
  QString text;
  int image = 0;
  QString pages;
  QString dateText;
  QString dateKey;
  QVariant dateTag;
  std::int32_t tag = 0;
};

// The entry of the item keyed `key` in `list`, page count left out (the
// moved copy of a search hit shows none); none when the list has no such
// item.
std::optional<DocumentListEntry> EntryOf(folders::ListView* list, const QString& key);
// Appends the entry at the end of `list`; nothing when the key is taken.
void AppendEntry(folders::ListView* list, const DocumentListEntry& entry);
// Removes the item keyed `key`; false when there was none.
bool RemoveEntry(folders::ListView* list, const QString& key);

}  // namespace shell
