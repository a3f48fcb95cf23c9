// The copy command's wiring: the selected list item, the viewer's page and
// the picture store; a copy made in the folder shown joins the document list.

#include "database/main_store.h"
#include "editing/copy_new_document.h"
#include "folders/list_view.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "platform/imaging/imaging_control.h"
#include "shell/dispatch/action_ids.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/document_list_items.h"
#include "shell/frm_main.h"
#include "foundations/program_state/occupied.h"
#include "viewer/main_viewer.h"

// The hooks fall into two kinds: the store, lMain and lUndo are handed over as pointers taken now,
// while the lambdas look through folders_ and viewer_ each time they run. So store_, viewer_ and
// dispatcher_ must exist before this is called, and the first two must not be replaced while
// copies_ is in use.
void frmMain::makeCopies() {
  editing::CopyHooks c;
  c.store = store_.get();
  c.lMain = viewer_->lMain;
  c.lUndo = viewer_->lUndo;
  c.focusActiveList = [this] {
    QWidget* list = folders_->lvActiveRef;
    if (list && list->isVisible() && list->isEnabled()) list->setFocus();
  };
  c.selectedItem = [this]() -> std::optional<editing::CopyListItem> {
    folders::ListView* list = folders_->lvActiveRef;
    folders::ListRow* item = list ? list->currentItem() : nullptr;
    // A list keeps its current item when the selection is cleared, so being current is not enough
    // to count as chosen.
    if (!item || !item->isSelected()) return std::nullopt;
    return editing::CopyListItem{folders::KeyOf(item), item->text(0),
                                 folders::TagOf(item).toInt()};
  };
  c.multiPageView = [this] { return viewer_->m_bMultiPageView; };
  c.setAppropriateBitmap = [this] { return viewer_->SetAppropriateBitmap(); };
  auto currentPage = [this]() -> const viewer::PageRecord* {
    const viewer::MainViewer& v = *viewer_;
    const int i = v.CurrentPageIndex;
    // Pages count from 1 and slot 0 of PageTable is not a page: with a table of size 4, indexes 1
    // to 3 give a record, while 0 and 4 give null.
    return i >= 1 && i < int(v.PageTable.size()) ? &v.PageTable[size_t(i)] : nullptr;
  };
  c.currentPageId = [currentPage] {
    const viewer::PageRecord* p = currentPage();
    return p ? p->nId : 0;
  };
  c.currentPageNumber = [currentPage] {
    const viewer::PageRecord* p = currentPage();
    // Without a current page the number falls back to 1, whereas the id above falls back to 0.
    return p ? p->nPage : 1;
  };
  c.viewerDocumentId = [this] { return viewer_->g_nViewerDocumentId; };
  c.currentFolder = [this] { return folders_->GetParent(); };
  c.activeIsDocumentList = [this] { return folders_->lvActiveRef == folders_->lvFolders; };
  c.addDocumentListItem = [this](const editing::CopiedListItem& item) {
    shell::DocumentListEntry e;
    e.key = item.key;
    e.text = item.text;
    e.image = 2;
    e.pages = QStringLiteral(" ");
    e.dateText = item.dateText;
    e.dateKey = item.dateKey;
    e.tag = item.tag;
    shell::AppendEntry(folders_->lvFolders, e);
  };
  c.clearUndo = [this] { viewer_->ClearUndo(); };
  c.setBusyPointer = [this](bool busy) { shell::SetBusyPointer(this, busy); };
  // The hooks are moved out of c here, so any further hook has to be set above this line.
  copies_ = std::make_unique<editing::CopyCommands>(std::move(c));
  dispatcher_->Register(shell::kActionCopy, [this] { copies_->CopyToNewDocument(true); });
  dispatcher_->Register(shell::kActionCopySelection, [this] { copies_->CopySelectionCommand(); });
  dispatcher_->RegisterItem(QStringLiteral("piCopy"), [this] { copies_->CopyToNewDocument(true); });
}
