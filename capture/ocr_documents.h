#pragma once
// The recognition commands of the main window: OcrDocuments (recognise what
// the selection stands for, after the options dialog) and DisplayContent
// (show the current page's recognised text in the user's text editor, or
// offer to recognise it). The dispatcher registers the operations below for
// the command ids 1 and 25 and the pop-up items; the key handler and the
// viewer's Alt-drag call them too.
//
// The main window fills the hooks; one left empty counts as absent (no
// list, no image, not busy). User-interface thread only.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class frmOcr;

namespace dao {
class Database;
}
namespace imaging {
class ImageHolder;
}
namespace folders {
class ListRow;
class ListView;
}

namespace capture {

struct OcrCommandHooks {
  QPointer<frmOcr> ocr;                      // the loaded frmOcr
  QPointer<QWidget> mainWindow;              // owns the dialog; brought to the front after it
  std::function<dao::Database*()> database;  // g_dbMain; absent: the global
  std::function<folders::ListView*()> activeList;  // lvActiveRef
  QPointer<QTreeWidget> tvFolders;
  std::function<QWidget*()> activeControl;                  // the main window's active control
  std::function<bool()> multiSelection;                     // lvMultiSelection
  std::function<void(bool list, bool tree)> setFocusFlags;  // m_bListHasFocus, m_bTreeHasFocus
  std::function<imaging::ImageHolder*()> lMain;
  std::function<bool()> multiPageView;  // m_bMultiPageView
  std::function<bool()> setAppropriateBitmap;
  std::function<int()> currentPageNumber;                  // nPage of the current PageRecord
  std::function<qint32()> currentPageId;                   // nId of the current PageRecord
  std::function<void(bool)> showViewer;                    // ShowViewer
  std::function<bool(qint32)> loadPicture;                 // LoadPicture (0 empties lMain)
  std::function<void(bool busy, bool focus)> setOccupied;  // SetOccupied
  std::function<bool()> busy;                              // g_bOccupied; absent: the global
  std::function<void()> setBusyPointer;                    // the hourglass; absent: none
  std::function<void()> restorePointer;
  std::function<void()> setState;                    // SetState
  std::function<void(folders::ListRow*)> itemAction;  // lvActiveRef_ItemAction
  std::function<void()> focusViewPort;               // picViewPort takes the focus
  std::function<void(const QString&)> openInEditor;  // absent: the user's text editor
  // Whether the entries keyed so in the list on show still are the
  // documents they show; when not, the user was told and the list shows
  // what is there now, and nothing is recognised. Absent: they stand.
  std::function<bool(const QStringList& keys)> entriesStand;
};

class OcrCommands {
 public:
  explicit OcrCommands(OcrCommandHooks hooks = {});

  OcrCommandHooks hooks;

  // Collects the ids, asks for the options and runs the recognition inside
  // the busy state. Without an engine (and in the reader) it returns at
  // once. An error on the way is logged and the command still ends as after
  // a cancelled dialog: the queue emptied, the busy state cleared.
  void OcrDocuments(bool regionOnly, int page);
  void DisplayContent();

  // The operations the dispatcher, keys and viewer call.
  void OcrCommand();           // id 1 and its key: the selection, no region
  void OcrSelectionCommand();  // id 25 and piOcrSel: the marked region
  void piApplyOcr_Click();     // the current page of the strip, or the document
  void piDisplayContents_Click() { DisplayContent(); }
  void AltDragRecognise();  // mouse-up of a selection drawn with Alt

 private:
  dao::Database& db() const;
  bool multiPage() const;
  int currentPageAfterBitmap();
  void run(bool regionOnly, int page, bool& confirmed, bool& collection, QString& liKey);
  void finish(bool confirmed, bool collection, const QString& liKey);
};

}  // namespace capture
