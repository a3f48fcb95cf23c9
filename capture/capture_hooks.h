#pragma once
// What capture reaches of the main window and its other parts. The main
// window fills these when it makes its capture part and the scan dialog;
// a hook left empty is done without (no viewer to hide, no tree to
// repaint), except where noted.

#include <QString>
#include <QtGlobal>
#include <functional>

class QWidget;

namespace database {
class MainStore;
}

namespace capture {

struct CaptureHooks {
  // The main window, owner of the dialogs; may be null.
  std::function<QWidget*()> mainWindow;
  // The picture store part of the main window; required for storing.
  std::function<database::MainStore*()> store;
  // g_bOccupied and frmMain.SetOccupied (occupied, setFocus).
  std::function<bool()> occupied;
  std::function<void(bool occupied, bool setFocus)> setOccupied;
  // The viewer: ClearUndo, ShowViewer, DeInitViewer.
  std::function<void()> clearUndo;
  std::function<void(bool show)> showViewer;
  std::function<void()> deInitViewer;
  // The folder lists: GetParent (absent: 0, the top level), FoldersLoad,
  // tvFolders.Refresh and the focus to lvActiveRef.
  std::function<qint32()> getParent;
  std::function<void(qint32 folderId, qint32 selectId, bool switchTab, bool reloadParent)>
      foldersLoad;
  std::function<void()> refreshTree;
  std::function<void()> focusActiveList;
  // frmMain.FolderNodeStands without its box, for a folder a store found
  // gone (and said so): false when it is gone, the lists, the tree and the
  // status bar then showing the nearest folder above it that stands.
  std::function<bool(qint32 folderId)> folderStands;
  // dlgSearch.ResetDtFields.
  std::function<void()> resetDtFields;
  // Text recognition (frmOcr). Absent ocrAvailable: g_bOcrAvailable.
  std::function<bool()> ocrAvailable;
  std::function<void()> setTemplateMode;  // frmOcr.SetTemplateMode
  // The after-scan question (frmOcr laid out for it, help "ocr_auto.htm",
  // shown modally); true when the user chose recognition.
  std::function<bool()> askOcrAfterScan;
  // The selected entry of frmOcr.cmbTemplates when it is not the first
  // ("<None>"); empty otherwise. Absent: "<None>".
  std::function<QString()> selectedTemplate;
  // OcrDocuments: chkUnprocessedOnly cleared, cmbTemplates index 1 and
  // frmOcr.ApplyOcr (False, False) over the queued ids.
  std::function<void(const QList<qint32>& ids)> ocrDocuments;
};

}  // namespace capture
