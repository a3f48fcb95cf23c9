/*
 * Joins scanning and import to the main window through a set of callbacks. Each callback looks up
 * the window's store, viewer or folders, or the recognition form, when it is called rather than
 * when it is wired. The dialog and the capture part receive the same hooks, and the two commands
 * then lead into the capture part.
 */
#include "shell/capture_wiring.h"

#include "foundations/program_state/reader_edition.h"

#include <QComboBox>
#include <QTreeWidget>

#include "capture/dlg_new_pic.h"
#include "capture/frm_ocr.h"
#include "capture/main_capture.h"
#include "folders/main_folders.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/frm_main.h"
#include "foundations/program_state/occupied.h"
#include "viewer/main_viewer.h"

namespace shell {

// The hooks hold a reference to the window, and the registered commands hold a plain pointer to
// the returned part. The window must therefore outlive the hooks' use, and the caller must keep
// the part alive as long as commands 11 and 29 can be dispatched.
std::unique_ptr<capture::MainCapture> WireCapture(frmMain& main, dlgNewPic& dialog,
                                                  std::function<frmOcr*()> ocr) {
  capture::CaptureHooks hooks;
  hooks.mainWindow = [&main] { return static_cast<QWidget*>(&main); };
  hooks.store = [&main] { return &main.Store(); };
  hooks.occupied = [] { return g_bOccupied; };
  hooks.setOccupied = [&main](bool occupied, bool setFocus) {
    main.SetOccupied(occupied, setFocus);
  };
  hooks.clearUndo = [&main] { main.Viewer().ClearUndo(); };
  hooks.showViewer = [&main](bool show) { main.Viewer().ShowViewer(show); };
  hooks.deInitViewer = [&main] { main.Viewer().DeInitViewer(); };
  hooks.getParent = [&main] { return static_cast<qint32>(main.Folders().GetParent()); };
  hooks.foldersLoad = [&main](qint32 folderId, qint32 selectId, bool switchTab, bool reload) {
    main.Folders().FoldersLoad(folderId, selectId, switchTab, reload);
  };
  hooks.refreshTree = [&main] { main.Folders().tvFolders->viewport()->update(); };
  hooks.folderStands = [&main](qint32 folderId) {
    return main.Folders().FolderNodeStands(folderId, false);
  };
  hooks.focusActiveList = [&main] {
    QWidget* list = main.Folders().lvActiveRef;
    // Focus moves only to a list that exists, is not hidden and is enabled; otherwise it stays
    // where it is.
    if (list && !list->isHidden() && list->isEnabled()) list->setFocus();
  };
  hooks.setTemplateMode = [ocr] {
    // Two things can be absent: the function itself, which would throw if called empty, and the
    // form it returns.
    if (frmOcr* form = ocr ? ocr() : nullptr) form->SetTemplateMode();
  };
  hooks.askOcrAfterScan = [ocr] {
    frmOcr* form = ocr ? ocr() : nullptr;
    if (!form) return false;
    // The state and help topic are set before exec, which blocks until the dialog closes; m_bOk is
    // read afterwards. Without a form the answer is no.
    form->SetState(true, false, false, 0, true);
    form->m_sHelpTopic = QStringLiteral("ocr_auto.htm");
    form->exec();
    return form->m_bOk;
  };
  hooks.selectedTemplate = [ocr] {
    frmOcr* form = ocr ? ocr() : nullptr;
    // Index 0 counts as no template, just like -1 for no selection; both give an empty string.
    if (!form || !form->cmbTemplates || form->cmbTemplates->currentIndex() <= 0) return QString();
    return form->cmbTemplates->currentText();
  };
  hooks.ocrDocuments = [ocr](const QList<qint32>& ids) {
    frmOcr* form = ocr ? ocr() : nullptr;
    if (!form || ids.isEmpty()) return;
    // All documents are handed over first, so that a single ApplyOcr call follows for the whole
    // list instead of one per document.
    for (qint32 id : ids) form->ProcessAfterScan(id);
    // The reader recognises nothing: the run is the main program's alone.
    if constexpr (!ReaderEdition) form->ApplyOcr(false, false);
  };
  dialog.SetHooks(hooks);
  auto part = std::make_unique<capture::MainCapture>(dialog, hooks);
  // Taken before the return: moving the unique_ptr to the caller leaves the object's address
  // unchanged, so the handlers' pointer stays valid.
  capture::MainCapture* raw = part.get();
  main.Dispatch().Register(11, [raw] { raw->StartScanSession(); });
  main.Dispatch().Register(29, [raw] { raw->DoImport(); });
  return part;
}

}  // namespace shell
