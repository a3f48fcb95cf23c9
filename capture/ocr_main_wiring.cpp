/*
 * Connects the recognition form's driver and the recognition commands to the viewer, the folder
 * lists and the main window through small callbacks. Most of them read the viewer or the lists
 * when they are called, so they follow later changes of image, page or active list. They hold
 * plain pointers to both, which must therefore outlive every use of the hooks.
 */
#include "capture/ocr_main_wiring.h"

#include <QApplication>
#include <QTreeWidget>

#include "capture/frm_ocr.h"
#include "capture/ocr_documents.h"
#include "folders/main_folders.h"
#include "platform/imaging/imaging_control.h"
#include "foundations/program_state/occupied.h"
#include "viewer/main_viewer.h"

namespace capture {

namespace {

// Valid indexes run from 1 to size - 1: with four entries 1, 2 and 3 give a page, while 0 and 4
// give null. The result points into the table, so use it at once and don't keep it.
const viewer::PageRecord* currentPage(const viewer::MainViewer& v) {
  if (v.CurrentPageIndex < 1 || v.CurrentPageIndex >= int(v.PageTable.size())) return nullptr;
  return &v.PageTable[v.CurrentPageIndex];
}

}  // namespace

void WireOcr(frmOcr& form, OcrCommands& commands, const OcrMainParts& parts) {
  viewer::MainViewer* v = parts.viewer;
  folders::MainFolders* f = parts.folders;
  // Becomes null when the window is destroyed, which the callbacks below can test for.
  QPointer<QWidget> main = parts.mainWindow;

  OcrDriverHooks& d = form.driver.hooks;
  d.lMain = [v]() -> imaging::ImageHolder* { return v->lMain; };
  d.multiPageView = [v] { return v->m_bMultiPageView; };
  d.setAppropriateBitmap = [v] { return v->SetAppropriateBitmap(); };
  d.viewerDocumentId = [v] { return v->g_nViewerDocumentId; };
  d.loadPicture = [v](qint32 id) { return v->LoadPicture(id); };
  d.setShowErrors = parts.setShowErrors;
  d.lEcf = parts.lEcf;

  OcrCommandHooks& h = commands.hooks;
  h.ocr = &form;
  h.mainWindow = main;
  h.activeList = [f] { return f->lvActiveRef; };
  // Read once, here: the folder lists must already have their tree when this runs.
  h.tvFolders = f->tvFolders;
  h.activeControl = [main]() -> QWidget* {
    QWidget* focus = QApplication::focusWidget();
    // Focus in another window, or on the main window itself, counts as no active control.
    return focus != nullptr && main && main->isAncestorOf(focus) ? focus : nullptr;
  };
  h.multiSelection = [f] { return f->lvMultiSelection(); };
  h.setFocusFlags = [f](bool list, bool tree) {
    f->m_bListHasFocus = list;
    f->m_bTreeHasFocus = tree;
  };
  h.lMain = [v]() -> imaging::ImageHolder* { return v->lMain; };
  h.multiPageView = [v] { return v->m_bMultiPageView; };
  h.setAppropriateBitmap = [v] { return v->SetAppropriateBitmap(); };
  h.currentPageNumber = [v] {
    const viewer::PageRecord* page = currentPage(*v);
    // No current page gives -1 here, but 0 for the id below.
    return page ? page->nPage : -1;
  };
  h.currentPageId = [v] {
    const viewer::PageRecord* page = currentPage(*v);
    return page ? page->nId : 0;
  };
  h.showViewer = [v](bool on) { v->ShowViewer(on); };
  h.loadPicture = [v](qint32 id) { return v->LoadPicture(id); };
  h.setOccupied = [main](bool busy, bool focus) { shell::SetOccupied(main, busy, focus); };
  h.setBusyPointer = [main] {
    if (main) shell::SetBusyPointer(main, true);
  };
  h.restorePointer = [main] {
    if (main) shell::SetBusyPointer(main, false);
  };
  h.setState = parts.setState;
  h.itemAction = [f](folders::ListRow* item) { f->lvActiveRef_ItemAction(item); };
  h.entriesStand = [f](const QStringList& keys) { return f->EntriesStand(keys); };
  h.focusViewPort = [v] {
    if (v->picViewPort) v->picViewPort->setFocus();
  };
}

}  // namespace capture
