// The delete command's wiring: its hooks reach the tree and the lists by
// item key and the viewer and the picture store through their parts.

#include <QApplication>
#include <QTreeWidget>

#include "database/main_store.h"
#include "editing/delete_selection.h"
#include "folders/folder_paths.h"
#include "folders/item_keys.h"
#include "folders/main_folders.h"
#include "folders/search_results.h"
#include "folders/view_keys.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/program_state/reader_edition.h"
#include "platform/imaging/imaging_control.h"
#include "platform/winmsg/winmsg.h"
#include "search/search_results_sync.h"
#include "shell/dispatch/action_ids.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/frm_main.h"
#include "viewer/main_viewer.h"

namespace {

// The first top-level item of `list` whose Tag is id; nullptr when none.
folders::ListRow* ItemByTag(folders::ListView* list, std::int32_t id) {
  // The null test sits in the loop condition, so a missing list runs no pass and ends in nullptr
  // like a list without a match.
  for (int i = 0; list && i < list->topLevelItemCount(); ++i)
    if (folders::TagOf(list->topLevelItem(i)).toInt() == id) return list->topLevelItem(i);
  return nullptr;
}

}  // namespace

// Fills the hooks through which the delete command reads and changes the window, then registers
// the two ways in. Most hooks look up the active list, the viewer or the database when they run,
// so they follow a change of list. folders_, viewer_, store_ and dispatcher_ must be in place by
// the time their hooks or registrations are used.
void frmMain::makeDeletes() {
  editing::DeleteCommandHooks d;
  d.mainWindow = this;
  d.refused = [this] { return g_bOccupied || g_bEcfMode || ReaderEdition || !m_bAdminMode; };
  d.setOccupied = [this](bool occupied, bool setFocus) { SetOccupied(occupied, setFocus); };
  d.setBusyPointer = [this](bool busy) { shell::SetBusyPointer(this, busy); };
  // These two are addresses of the live flags, not copies, so the command sees their value at the
  // moment it looks and folders_ has to stay alive as long as deletes_ uses them.
  d.listHasFocus = &folders_->m_bListHasFocus;
  d.treeHasFocus = &folders_->m_bTreeHasFocus;
  d.activeControl = [this] {
    QWidget* focus = QApplication::focusWidget();
    // None means that the focus is nowhere or in another window; a widget of this window outside
    // list, tree and viewport gives Other at the end.
    if (focus == nullptr || !isAncestorOf(focus)) return editing::DeleteFocus::None;
    QWidget* list = folders_->lvActiveRef;
    // The ancestor test counts focus on a child widget, such as an editor opened inside the list,
    // as focus on the list itself.
    if (list && (focus == list || list->isAncestorOf(focus))) return editing::DeleteFocus::List;
    QWidget* tree = folders_->tvFolders;
    if (focus == tree || tree->isAncestorOf(focus)) return editing::DeleteFocus::Tree;
    QWidget* port = viewer_->picViewPort;
    if (port && (focus == port || port->isAncestorOf(focus))) return editing::DeleteFocus::Viewport;
    return editing::DeleteFocus::Other;
  };
  d.multiPageView = [this] { return viewer_->m_bMultiPageView; };
  d.clearUndo = [this] { viewer_->ClearUndo(); };
  d.openPicture = [this](std::int32_t id) { return store_->OpenPicbase(id, true); };
  d.treeSelectedKey = [this] {
    QTreeWidgetItem* node = folders_->tvFolders->currentItem();
    // A node that is current but not selected gives an empty key; the text hook below asks only
    // for a current node.
    return node && node->isSelected() ? folders::KeyOf(node) : QString();
  };
  d.treeSelectedText = [this] {
    QTreeWidgetItem* node = folders_->tvFolders->currentItem();
    return node ? node->text(0) : QString();
  };
  d.showsFolderInside = [this](std::int32_t id) {
    // The open test comes first so that the folder query never runs on a closed database.
    return g_dbMain.isOpen() && folders::TreeIDIsParent(g_dbMain, id, folders_->GetParent());
  };
  d.removeTreeNode = [this](std::int32_t id) -> std::int32_t {
    QTreeWidget* tv = folders_->tvFolders;
    QTreeWidgetItem* node = folders::GetNode(tv, id);
    // The result has three cases: -1 when the tree has no such node, 0 when the node lay at the
    // top level, otherwise the id of its parent.
    if (node == nullptr) return -1;
    std::int32_t parentId = 0;
    if (QTreeWidgetItem* parent = node->parent()) {
      // The selection moves to the parent while the node still exists; removing a current node
      // first would leave Qt to choose the next current one by itself.
      tv->setCurrentItem(parent);
      parent->setSelected(true);
      tv->scrollToItem(parent);
      parentId = folders::lvSubstractIDFromKey(folders::KeyOf(parent));
    }
    folders::RemoveKeyedItem(tv, node);
    return parentId;
  };
  d.openFolder = [this](std::int32_t id) { folders_->FoldersLoad(id, 0, true, false); };
  d.selectedItems = [this] {
    QList<editing::DeleteListItem> items;
    folders::ListView* list = folders_->lvActiveRef;
    // Runs from the last row to the first, so with rows 1, 3 and 4 selected the items come out as
    // 4, 3, 1. A missing list starts at -1 and gives an empty result.
    for (int i = list ? list->topLevelItemCount() - 1 : -1; i >= 0; --i) {
      folders::ListRow* item = list->topLevelItem(i);
      if (item->isSelected()) items.append({folders::KeyOf(item), folders::TagOf(item).toInt()});
    }
    return items;
  };
  d.activeIsSearchResults = [this] { return folders_->lvActiveRef == folders_->lvSearchResults; };
  d.removeListItem = [this](const QString& key) {
    folders::ListView* list = folders_->lvActiveRef;
    if (folders::ListRow* item = list ? folders::KeysOf(list).find(key) : nullptr)
      folders::RemoveKeyedItem(list, item);
  };
  d.removeSearchItemByTag = [this](std::int32_t id) {
    folders::ListView* hits = folders_->lvSearchResults;
    if (folders::ListRow* item = ItemByTag(hits, id)) folders::RemoveKeyedItem(hits, item);
  };
  d.removeSearchItemByKey = [this](const QString& key) {
    folders::ListView* hits = folders_->lvSearchResults;
    if (folders::ListRow* item = folders::KeysOf(hits).find(key)) folders::RemoveKeyedItem(hits, item);
  };
  d.currentPage = [this]() -> std::int32_t {
    const viewer::MainViewer& v = *viewer_;
    const int i = v.CurrentPageIndex;
    // Slot 0 is skipped as no page, and an index outside the table falls back to page 1.
    return i >= 1 && i < int(v.PageTable.size()) ? std::int32_t(v.PageTable[size_t(i)].nPage) : 1;
  };
  d.deInitViewer = [this] { viewer_->DeInitViewer(); };
  d.pageRemoved = [this](const QString& key, std::int32_t newId, std::int32_t page) {
    folders::ListView* list = folders_->lvActiveRef;
    folders::ListRow* item = list ? folders::KeysOf(list).find(key) : nullptr;
    if (item == nullptr) return;
    const QString newKey = folders::ItemKey(folders::kMultipagePrefix, newId);
    // The list's key index and the key stored in the item must change together: the old entry
    // goes, the cell gets the new key, then the item is indexed under it. Otherwise a later lookup
    // by key would miss this row or find it under the old document.
    folders::KeysOf(list).remove(key);
    folders::SetCellKey(item, 0, newKey);
    folders::KeysOf(list).add(newKey, item);
    folders::SetTag(item, 0, newId);
    // The page count is kept as cell text, so it is parsed, lowered and written back: "5" becomes
    // "4".
    item->setText(1, QString::number(item->text(1).toInt() - 1));
    const viewer::ViewerItem shown{newKey, newId};
    // The viewer is loaded with the new id before the jump, since the page number applies to the
    // document as it stands after the removal.
    viewer_->InitViewer(&shown, true);
    viewer_->JumpToPage(page);
  };
  d.dropSearchResults = [this](std::int32_t headId) {
    folders::DropSearchResultsOf(folders_->lvSearchResults, {headId});
  };
  d.closing = [this] {
    // Whatever went, from wherever, leaves the search results before any
    // of their items is shown or used again.
    if (g_dbMain.isOpen()) search::RefreshSearchResults(folders_->lvSearchResults, g_dbMain);
    // Setting the focus can run other handlers; the QPointer turns null if the list is destroyed
    // meanwhile, which the line fetching the current item tests.
    QPointer<folders::ListView> list = folders_->lvActiveRef;
    if (list && list->isVisible() && list->isEnabled()) list->setFocus();
    folders::ListRow* current = list ? list->currentItem() : nullptr;
    // A current item that is not selected is passed as nullptr, so a leftover current row is not
    // treated as the user's choice.
    folders_->lvActiveRef_ItemAction(current && current->isSelected() ? current : nullptr);
    if (isEnabled() && isVisible()) activateWindow();
    winmsg::ProcessMessages(0);
    viewer_->lMain->ImgForceRepaint();
  };
  d.afterBusy = [this] {
    if (folders_->lvActiveRef == folders_->lvSearchResults) folders_->SwitchTab();
  };
  d.focusTree = [this] { folders_->tvFolders->setFocus(); };
  d.entriesStand = [this](const QStringList& keys) { return folders_->EntriesStand(keys); };
  deletes_ = std::make_unique<editing::DeleteCommands>(std::move(d));
  dispatcher_->Register(shell::kActionDelete, [this] { deletes_->DeleteSelection(); });
  dispatcher_->RegisterItem(QStringLiteral("piDeletePage"), [this] {
    // Both conditions are tested on each click, so the entry does nothing in single-page view or
    // while the busy flag is set.
    if (viewer_->m_bMultiPageView && !g_bOccupied) deletes_->DeleteCurrentPage();
  });
}
