// The export's only direct reads of a document list: the selected items in
// list order, taken at once as keys and ids so that nothing holds an item
// while events run.
#include <QTreeWidget>

#include "folders/view_keys.h"
#include "output/main_export.h"

namespace output {

std::vector<ExportListEntry> SelectedListEntries(QTreeWidget* list) {
  std::vector<ExportListEntry> entries;
  if (list == nullptr) return entries;
  const int count = list->topLevelItemCount();
  for (int i = 0; i < count; ++i) {
    const QTreeWidgetItem* item = list->topLevelItem(i);
    if (item == nullptr || !item->isSelected()) continue;
    const QString key = folders::KeyOf(item);
    entries.push_back({key, folders::lvSubstractIDFromKey(key)});
  }
  return entries;
}

}  // namespace output
