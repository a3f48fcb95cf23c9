#include "commandserver/ecf_delete_move_commands.h"

#include <QCoreApplication>
#include <memory>
#include <QTreeWidget>

#include "commandserver/ecf_document_rows.h"
#include "commandserver/ecf_filing_window.h"
#include "commandserver/ecf_shown_document.h"
#include "editing/delete_progress_pace.h"
#include "editing/delete_rows.h"
#include "editing/delete_walks.h"
#include "editing/move_to_folder.h"
#include "editing/remove_page.h"
#include "folders/folder_paths.h"
#include "folders/item_keys.h"
#include "folders/list_view.h"
#include "folders/main_folders.h"
#include "folders/search_results.h"
#include "folders/view_keys.h"
#include "foundations/frm_progress.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/ui/work_windows.h"
#include "search/search_results_sync.h"

namespace ECF {

namespace {

void pump() { QCoreApplication::processEvents(); }

editing::DeleteHooks pictureHooks() {
  editing::DeleteHooks h;
  if (Filing().openPicbase) h.openPicture = Filing().openPicbase;
  return h;
}

// A picture document or stored file: its row and its picture. Throws
// dao::DaoError when they could not be removed (nothing was), a sub
// database another process holds among the reasons.
bool deleteSingle(std::int32_t id) {
  const auto open = Filing().openPicbase;
  if (open && !editing::OpenPictureDatabaseForDelete(id, open)) return false;
  return editing::DeleteDocument(id, pictureHooks()) == editing::DocumentDelete::Removed;
}

}  // namespace

EcfResult DeleteDocument(std::int32_t& id, bool& removed) {
  removed = false;
  QPointer<folders::MainFolders> f = Filing().folders;
  std::optional<DocumentRow> row;
  try {
    row = ReadDocumentRow(id);
  } catch (const dao::DaoError& e) {
    if (!e.held()) throw;
    // Another program held the archive past the wait: the document is
    // there, kept whole, as when its deletion meets that hold.
    User::WriteLog(
        QStringLiteral("Unable to delete document [%1]: %2").arg(id).arg(e.description()), true,
        LOG_ERROR);
    return ECF_OK;
  }
  if (!row) return ECF_ERR_DOCUMENT;
  std::int32_t page = 0;
  std::int32_t listId = id;
  if (row->template1.startsWith(QLatin1String("MP"))) {
    page = 1;
  } else if (row->template1.startsWith(QLatin1String("MC"))) {
    page = row->page;
    listId = FollowUpHeadId(row->template1);
    if (page < 1 || listId <= 0) return ECF_ERR_DOCUMENT;
  }
  // The viewer lets the document go first and shows the list's selection
  // again when this returns.
  const ShownDocumentChange viewer({listId});

  bool documentGone = page == 0;
  std::int32_t head = listId;
  if (page == 0) {
    try {
      if (!deleteSingle(id)) return ECF_ERR_DOCUMENT;
    } catch (const dao::DaoError& e) {
      User::WriteLog(QStringLiteral("Unable to delete document [%1]: %2").arg(id).arg(e.description()), true,
                     LOG_ERROR);
      return ECF_OK;
    }
  } else {
    std::int32_t nPage = page;
    bool failed = false;
    // Command mode: no question.
    if (!editing::DBDeleteFromMultiPage(head, nPage, {}, &failed) || head < 0)
      return failed ? ECF_OK : ECF_ERR_DOCUMENT;
    documentGone = head == 0 || nPage == 0;
    id = head;
  }
  removed = true;
  // The document, or its page numbers, no longer are what its search
  // results show.
  if (f) folders::DropSearchResultsOf(f->lvSearchResults, {listId});
  if (!f) return ECF_OK;
  folders::ListRow* item = ListItemByTag(f->lvFolders, listId);
  if (!item) return ECF_OK;
  if (documentGone)
    RemoveListItem(f->lvFolders, item);
  else
    RekeyMultipageItem(f->lvFolders, item, head);
  return ECF_OK;
}

namespace {

const QString kNotAllDeleted = QStringLiteral(
    "Not all the documents in this folder could be deleted. These documents are located on a "
    "read-only medium (such as a cd-rom) or the data file(s) they are in have not been found. "
    "It's recommended to keep all the sub databases (<sub database>.pdb, <database>.dat in the "
    "same (local) directory.");

bool isFolderRow(std::int32_t id) {
  dao::Recordset rs =
      g_dbMain.openRecordset(QStringLiteral("SELECT IsFolder FROM Folders WHERE ID = ?1"), {id});
  return !rs.eof() && rs.value(QStringLiteral("IsFolder")).toInt() != 0;
}

// After the folder's row went with its subtree (rowRemoved: it was there
// to go): its search-result item and tree node; the folder above it (or
// the top level) is opened.
void removeFolderItself(folders::MainFolders& f, std::int32_t id, bool rowRemoved) {
  QPointer<folders::MainFolders> guard(&f);
  if (rowRemoved) RemoveListItem(f.lvSearchResults, ListItemByTag(f.lvSearchResults, id));
  std::int32_t next = 0;
  QTreeWidget* tv = f.tvFolders;
  if (QTreeWidgetItem* node = folders::GetNode(tv, id)) {
    if (QTreeWidgetItem* parent = node->parent()) {
      next = folders::lvSubstractIDFromKey(folders::KeyOf(parent));
      tv->setCurrentItem(parent);
      parent->setSelected(true);
      tv->scrollToItem(parent);
    }
    folders::RemoveKeyedItem(tv, node);
  }
  if (guard) guard->FoldersLoad(next, 0, true, false);
}

EcfResult deleteFolderRows(folders::MainFolders& f, frmProgress& progress, std::int32_t id) {
  if (!isFolderRow(id)) return ECF_ERR_FOLDER;
  const ShownDocumentChange viewer([id](std::int32_t shown) {
    const std::optional<DocumentRow> row = ReadDocumentRow(shown);
    return row && folders::TreeIDIsParent(g_dbMain, id, row->parent);
  });
  QPointer<folders::MainFolders> guard(&f);
  QPointer<frmProgress> bar(&progress);
  progress.SetGeometry(Filing().mainWindow);
  ui::ShowWorkWindow(progress);
  const bool inside = folders::TreeIDIsParent(g_dbMain, id, f.GetParent());
  editing::DeleteHooks h = pictureHooks();
  h.setProgress = [bar](qint32 value, qint32 max) {
    if (bar) bar->SetProgress(0, value, max);
  };
  h.setCaption = [bar](const QString& caption) {
    if (bar) bar->SetCaption(0, caption);
  };
  h.cancelled = [bar] { return !bar || bar->Cancelled; };
  h.rowRemoved = [guard](qint32 row) {
    if (guard) RemoveListItem(guard->lvSearchResults, ListItemByTag(guard->lvSearchResults, row));
  };
  // The bar moves at the window's pace, not once per document. The
  // folder's row goes in the deletion's last transaction, with whatever
  // another program filed in it before then.
  const editing::FolderDelete outcome = editing::DeleteFolderTree(id, editing::PacedProgress(h));
  if (outcome == editing::FolderDelete::Kept) {
    User::WriteLog(kNotAllDeleted, true, LOG_INFO);
    return ECF_ERR_UNDEFINED;
  }
  if (outcome == editing::FolderDelete::Cancelled) {
    User::WriteLog(QStringLiteral("Unable to delete folder [%1]").arg(id), true, LOG_ERROR);
    if (inside && guard) guard->FoldersLoad(0, 0, true, false);
    return ECF_ERR_CANCELLED;
  }
  if (guard) removeFolderItself(*guard, id, outcome == editing::FolderDelete::Removed);
  return ECF_OK;
}

void afterFolderDelete() {
  FilingWindow& w = Filing();
  if (w.setOccupied) w.setOccupied(false);
  QPointer<folders::MainFolders> f = w.folders;
  if (f) {
    // Whatever went below the folder leaves the search results.
    if (g_dbMain.isOpen()) search::RefreshSearchResults(f->lvSearchResults, g_dbMain);
    QPointer<folders::ListView> list = f->lvActiveRef;
    if (list && list->isVisible() && list->isEnabled()) list->setFocus();
    f->lvActiveRef_ItemAction(SelectedListItem(list));
  }
  if (w.mainWindow && w.mainWindow->isEnabled() && w.mainWindow->isVisible() && ui::MayTakeFocus())
    w.mainWindow->activateWindow();
  if (w.setBusyPointer) w.setBusyPointer(false);
  if (f && f->lvActiveRef != f->lvFolders) f->SwitchTab();
}

}  // namespace

EcfResult DeleteFolder(std::int32_t& id) {
  QPointer<folders::MainFolders> f = Filing().folders;
  if (!f) return ECF_ERR_FOLDER;
  if (f->m_bMixedContent) return ECF_ERR_BUSY;
  // Parentless, so it stays usable while the main window is busy; freed
  // once the events it may still receive are through.
  struct LaterDeleter {
    void operator()(QObject* o) const {
      if (o) o->deleteLater();
    }
  };
  std::unique_ptr<frmProgress, LaterDeleter> progress(new frmProgress());
  progress->SetState(true, true);
  progress->SetCaption(0, Lanuage::GetText(898, QStringLiteral("Preparing to delete...")));
  std::int32_t zero = 0;
  progress->SetProgress(0, zero, 4);
  progress->Cancelled = false;
  if (Filing().setBusyPointer) Filing().setBusyPointer(true);
  if (Filing().setOccupied) Filing().setOccupied(true);
  // The clean-up runs on every road, a database error's too.
  struct CleanUp {
    frmProgress& window;
    ~CleanUp() {
      try {
        afterFolderDelete();
      } catch (...) {
      }
      window.hide();
    }
  } cleanUp{*progress};
  return deleteFolderRows(*f, *progress, id);
}

EcfResult MoveDocument(std::int32_t id, const std::function<QString()>& path,
                       const std::function<bool()>& reload) {
  QPointer<folders::MainFolders> f = Filing().folders;
  if (!f) return ECF_ERR_DOCUMENT;
  // A follow-up page moves with its whole document.
  const std::optional<DocumentRow> row = ReadWholeDocumentRow(id);
  if (!row) return ECF_ERR_DOCUMENT;
  id = row->id;
  const std::int32_t old = row->parent;
  const QString target_path = path();
  const bool bReload = reload();
  const folders::OpenedPath opened = folders::OpenVirtualPathRows(g_dbMain, target_path, pump);
  const std::int32_t target = opened.id;
  if (f && bReload) f->FoldersLoad(target, 0, true, false);
  if (f) {
    // The deepest folder of the path the tree holds has its children read
    // again, so that the folders just made appear.
    std::int32_t known = 0;
    for (std::int32_t found : opened.found)
      if (folders::GetNode(f->tvFolders, found)) known = found;
    f->AddNode(known, f->tvFolders, false, true);
  }
  // Already there: nothing to move, if the document is still there at all.
  if (target == old) return ReadDocumentRow(id) ? ECF_OK : ECF_ERR_DOCUMENT;
  // The rows move even when the window went meanwhile; the answer says
  // whether they did. The document may have gone while events were
  // handled above.
  const ShownDocumentChange viewer({id});
  switch (editing::MoveItemRowsTo(g_dbMain, id, target).outcome) {
    case editing::MoveOutcome::Moved:
    case editing::MoveOutcome::AlreadyThere:
      break;
    case editing::MoveOutcome::Refused:
    case editing::MoveOutcome::Gone:
      return ECF_ERR_DOCUMENT;
  }
  if (f) search::RefreshSearchResults(f->lvSearchResults, g_dbMain, {id});
  if (!f) return ECF_OK;
  if (old == f->GetParent()) RemoveListItem(f->lvFolders, ListItemById(f->lvFolders, id));
  if (f && f->GetParent() == target) f->FoldersLoad(target, id, true, false);
  return ECF_OK;
}

}  // namespace ECF
