#pragma once
// What the filing commands (folders, selection, fields, delete, move, merge,
// split) need of the main window: its folder part and a few operations of
// other parts. The window hands it over once when it is made; commands
// that find no window answer as without a database.
//
// Direct access to list items is kept to the few functions below, so that
// the lists can change their item type without the commands changing.
// No item pointer is held across anything that pumps events: items are
// found again by key.

#include <QList>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace folders {
class MainFolders;
}

namespace ECF {

struct FilingWindow {
  QPointer<folders::MainFolders> folders;
  QPointer<QWidget> mainWindow;
  // OpenPicbase(id, ForceRemove False): the row's sub database is open and
  // holds its picture.
  std::function<bool(std::int32_t)> openPicbase;
  // frmMain.Action; in command mode the navigation actions move through
  // the list, never the pages of a document.
  std::function<void(std::int16_t)> action;
  // SetOccupied(busy, with focus) and the hourglass.
  std::function<void(bool)> setOccupied;
  std::function<void(bool)> setBusyPointer;
};

void SetFilingWindow(FilingWindow window);
FilingWindow& Filing();

// --- List access ---
// The ids (by key) of the selected items of `list`, in list order.
QList<std::int32_t> SelectedIdsInListOrder(QTreeWidget* list);
// The item keyed `key`; nullptr when none.
QTreeWidgetItem* ListItemByKey(QTreeWidget* list, const QString& key);
// The first item whose tag is id; nullptr when none.
QTreeWidgetItem* ListItemByTag(QTreeWidget* list, std::int32_t id);
// The first item whose key gives id; nullptr when none.
QTreeWidgetItem* ListItemById(QTreeWidget* list, std::int32_t id);
// Removes the item keyed `key` when the list has it.
void RemoveListItemByKey(QTreeWidget* list, const QString& key);
void RemoveListItem(QTreeWidget* list, QTreeWidgetItem* item);
void RemoveAllListItems(QTreeWidget* list);
// Makes item the only selected and current item (multiple selection off
// meanwhile), scrolled into view.
void SelectOnlyListItem(QTreeWidget* list, QTreeWidgetItem* item);
// The current item when it is selected, else the first selected one.
QTreeWidgetItem* SelectedListItem(QTreeWidget* list);
// A new document item: key, text, icon, date column (text and sort key),
// pages column. nullptr when the key is present.
QTreeWidgetItem* AddDocumentListItem(QTreeWidget* list, const QString& key, const QString& text,
                                     int image, const QString& storedDate, const QString& pages);
// A multipage item after one of its pages went: new key "MK" + head, tag
// head, page count one less.
void RekeyMultipageItem(QTreeWidget* list, QTreeWidgetItem* item, std::int32_t head);
void SetListItemText(QTreeWidgetItem* item, int column, const QString& text);
// The date column of an item: display text and sort key.
void SetListItemDate(QTreeWidgetItem* item, const QString& storedDate);
// The selected node of the tree is unselected.
void UnselectTreeNode(QTreeWidget* tree);

}  // namespace ECF
