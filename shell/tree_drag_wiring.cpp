// The main window's drags onto the folder tree. Main program only: the
// reader is built without this file and without shell/tree_drag.cpp, so
// nothing can be dragged there.

#include <QTreeWidget>
#include <cstdint>

#include "editing/move_selection.h"
#include "folders/ecf_move_folder.h"
#include "folders/ecf_move_folder_tree.h"
#include "folders/item_keys.h"
#include "folders/list_view.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/program_state/reader_edition.h"
#include "platform/dao/lock_wait.h"
#include "shell/frm_main.h"
#include "shell/tree_drag.h"

// The build stops here when ReaderEdition is set, so the same test inside the gate below can't be
// what closes it in a program that compiles.
static_assert(!ReaderEdition, "the reader drags nothing");

// The tree and list pointers are copied and TreeDrag's constructor installs its event filters on
// them, so folders_ and its views must exist before this call. The callbacks keep this window's
// pointer and must not run after it is gone.
void frmMain::makeTreeDrag() {
  shell::TreeDragHooks t;
  t.tvFolders = folders_->tvFolders;
  t.lists = {folders_->lvFolders, folders_->lvSearchResults};
  // Read at each call because the active list changes: TreeDrag starts no drag from a list that
  // isn't the active one at that moment.
  t.activeList = [this] { return folders_->lvActiveRef; };
  const auto gate = [] { return g_bEcfMode || ReaderEdition || g_bReadOnlyDatabase; };
  t.gateClosed = gate;
  t.nodePressed = [this] { return folders_->m_nodePressed; };
  // Built afresh at the end of each drag, so gateClosed is a plain value taken then: a database
  // that became read-only during the drag is seen as closed.
  t.dropHooks = [this, gate] {
    folders::DropHooks d;
    d.gateClosed = gate();
    d.multiSelection = [this] { return folders_->lvMultiSelection(); };
    d.selectedIsFolder = [this] {
      folders::ListView* list = folders_->lvActiveRef;
      folders::ListRow* item = list ? list->currentItem() : nullptr;
      return item != nullptr && folders::IsFolderKey(folders::KeyOf(item));
    };
    d.setBusyPointer = [this](bool busy) { shell::SetBusyPointer(this, busy); };
    d.setOccupied = [this](bool occupied, bool setFocus) { SetOccupied(occupied, setFocus); };
    // A drop moves: it waits for another program as a write does.
    d.moveToFolder = [this](std::int32_t dest) {
      const dao::LockWaitForWrite asWrite(g_dbMain);
      moves_->DBMoveToFolder(dest);
    };
    d.clearPressedItem = [this] { folders_->m_itemPressed.clear(); };
    d.moveFolder = [this](std::int32_t src, std::int32_t dest) {
      const dao::LockWaitForWrite asWrite(g_dbMain);
      // The search results are refreshed only after a finished move; with any other result they
      // stay as they are.
      const int result = ECF::MoveFolder(*folders_, src, dest, false);
      // What the search found below the folder lies elsewhere now.
      if (result == ECF::kMoveFolderDone) refreshSearchResults({src});
      return result;
    };
    d.deselectPressed = [this] {
      QTreeWidget* tv = folders_->tvFolders;
      // Looked up by key, so a node that has left the tree meanwhile is simply passed over.
      if (QTreeWidgetItem* node = folders::KeysOf(tv).find(folders_->m_nodePressed))
        node->setSelected(false);
    };
    d.nodeClick = [this](const QString& key) {
      QTreeWidget* tv = folders_->tvFolders;
      if (QTreeWidgetItem* node = folders::KeysOf(tv).find(key)) {
        // Making a node current in code sends no click, so the click handler is called directly.
        tv->setCurrentItem(node);
        folders_->tvFolders_NodeClick(node);
      }
    };
    d.openFolder = [this](std::int32_t id) {
      folders_->FoldersLoad(id, 0, false, false);
      QTreeWidget* tv = folders_->tvFolders;
      // GetParent() is asked after the load, so the node made current is that of the folder on
      // show.
      if (QTreeWidgetItem* node = folders::GetNode(tv, folders_->GetParent()))
        tv->setCurrentItem(node);
    };
    return d;
  };
  treeDrag_ = std::make_unique<shell::TreeDrag>(std::move(t));
}
