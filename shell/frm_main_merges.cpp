// The merge/split entry's wiring: its hooks reach the lists by item key and
// the viewer, the folder loading and the properties through their parts.

#include <QAction>
#include <QTreeWidget>

#include "editing/edit_properties.h"
#include "editing/merge_commands.h"
#include "folders/list_view.h"
#include "folders/main_folders.h"
#include "folders/search_results.h"
#include "folders/view_keys.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/program_state/reader_edition.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/frm_main.h"
#include "shell/menus/main_menus.h"
#include "viewer/main_viewer.h"

namespace {

// The direct list access of the merge, kept here in one place.

// The selected items of `list`, from the first to the last.
QList<editing::MergeListItem> SelectedItemsTopDown(folders::ListView* list) {
  QList<editing::MergeListItem> items;
  for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
    const folders::ListRow* item = list->topLevelItem(i);
    if (item->isSelected()) items.append({folders::KeyOf(item), item->text(0), folders::TagOf(item).toInt()});
  }
  return items;
}

}  // namespace

void frmMain::makeMerges() {
  editing::MergeHooks h;
  h.mainWindow = this;
  h.setOccupied = [this](bool occupied, bool setFocus) { SetOccupied(occupied, setFocus); };
  h.lvActiveRef = [this]() -> QWidget* { return folders_->lvActiveRef; };
  h.activeIsSearchResults = [this] { return folders_->lvActiveRef == folders_->lvSearchResults; };
  h.selectedItems = [this] { return SelectedItemsTopDown(folders_->lvActiveRef); };
  h.currentFolder = [this] { return folders_->GetParent(); };
  h.dropSearchResults = [this](const QList<std::int32_t>& ids) {
    folders::DropSearchResultsOf(folders_->lvSearchResults, ids);
  };
  h.foldersLoad = [this](std::int32_t folder, std::int32_t id) { folders_->FoldersLoad(folder, id, true, false); };
  h.editDocInfo = [this](std::int32_t id) { properties_->EditDocInfo(id, QString(), false); };
  h.deInitViewer = [this] { viewer_->DeInitViewer(); };
  h.entriesStand = [this](const QStringList& keys) { return folders_->EntriesStand(keys); };
  h.chooser.mainDatabase = [this]() -> dao::Database* { return g_dbMain.isOpen() ? &g_dbMain : nullptr; };
  h.chooser.adminMode = m_bAdminMode;
  h.chooser.mirrorNewFolder = [this](std::int32_t parentId, std::int32_t, const QString&, bool) {
    QTreeWidget* tv = folders_->tvFolders;
    if (QTreeWidgetItem* parent = folders::GetNode(tv, parentId))
      folders_->AddNode(parentId, tv, parent->isExpanded(), true);
  };
  merges_ = std::make_unique<editing::MergeCommands>(std::move(h));
  // The reader has no such entry; command mode hides it.
  if (ReaderEdition) return;
  dispatcher_->RegisterItem(QStringLiteral("miMerge"), [this] {
    if (g_bOccupied || g_bEcfMode) return;
    const QAction* entry = menus_->Item(QStringLiteral("miMerge"));
    merges_->miMerge_Click(entry ? entry->data().toInt() : 0);
  });
}
