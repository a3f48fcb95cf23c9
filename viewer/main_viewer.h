#pragma once
// The page viewer's part of the main window: the controls and state the
// viewer keeps on frmMain (picViewPort, lMain, lPage, lUndo, the page table,
// the scroll bars, and the zoom with its box and menu) and the operations
// other parts call to show, empty, lay out, zoom and page through the shown
// document.
//
// The part is built over the viewer pane (picContainer) with the neighbours
// it calls handed in: the picture store, the open main database, the main
// window's laid-out and busy flags, its command state, status bar, toolbar
// fit buttons, undo menu item and the list on show. A missing neighbour
// counts as absent (no database, not busy, nothing selected).
//
// User-interface thread only. Setting a scroll value lays the strip out
// before the setter returns; DeInitViewer processes pending events once.

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "viewer/c_memo.h"
#include "viewer/viewer_scroll_bars.h"
#include "viewer/viewer_zoom.h"

class QAbstractButton;
class QAction;
class QLabel;
class QMenu;
class QPoint;
class QWidget;
class CMeasureTime;

namespace dao {
class Database;
}
namespace imaging {
class ImagingControl;
}

namespace viewer {

class ActiveList;
class PictureReads;
class PictureSink;
class PictureSource;

// A list item as the viewer reads it.
struct ViewerItem {
  QString Key;     // kind prefix + ID, with NUL and a page number for a page hit
  qint32 Tag = 0;  // the row's ID
};

struct PageRecord {
  bool bLoaded = false;
  qint32 nId = 0;
  int nPage = 0;
  qint32 nWidth = 0;
  qint32 nHeight = 0;
  int nControlIndex = 0;
  bool bVisible = false;
  std::shared_ptr<CMemo> Memo;
};

struct MainViewerNeighbours {
  QWidget* picContainer = nullptr;  // the viewer pane; required
  PictureSource* pictures = nullptr;
  std::function<dao::Database*()> mainDatabase;       // g_dbMain; null when none is open
  std::function<bool()> readOnlyDatabase;             // g_bReadOnlyDatabase
  std::function<bool()> resizedBefore;                // m_bResizedBefore; absent: true
  std::function<bool()> busy;                         // g_bOccupied
  std::function<bool()> ecfMode;                      // g_bEcfMode; absent: the global
  std::function<void()> setState;                     // frmMain.SetState
  std::function<bool()> multiSelection;               // lvMultiSelection
  std::function<void(const QString&)> setPageStatus;  // status bar panel 3
  ScrollBarsFactory makeScrollBars;                   // absent: makeOwnScrollBars
  QAbstractButton* fitPageButton = nullptr;           // toolbar 4, tag 32
  QAbstractButton* fitWidthButton = nullptr;          // toolbar 4, tag 33
  QAction* miUndo = nullptr;
  ActiveList* activeList = nullptr;  // lvActiveRef
  // --- Edits, mouse and memos ---
  PictureSink* pictureSink = nullptr;                          // frmMain.DBPicSave2
  std::function<void(bool occupied, bool setFocus)> setOccupied;  // frmMain.SetOccupied
  QWidget* mainWindow = nullptr;  // frmMain; absent: the pane's window
  QMenu* migPopup4 = nullptr;     // the viewer's pop-up (piSelection, piPage, ...)
  // Opens the pop-up at a global point; absent: QMenu::exec there.
  std::function<void(QMenu* menu, const QPoint& global)> popUp;
  std::function<bool()> ocrInitialised;  // g_bOcrInitialised; absent: false
  // frmMain.OcrDocuments (selected region, page or -1).
  std::function<void(bool bSelection, long long nPage)> ocrDocuments;
  // frmMain.HandleKeyDown: keys pressed on lMain and the page controls, as
  // the Qt key and the event's modifiers (the keypad's flag among them).
  std::function<void(int qtKey, Qt::KeyboardModifiers modifiers)> handleKeyDown;
  // Gives the active list the focus when it is enabled and visible.
  std::function<void()> focusActiveList;
  // The selected item of the active list; absent: the shown picture.
  std::function<std::optional<ViewerItem>()> selectedItem;
};

class MainViewer {
 public:
  explicit MainViewer(MainViewerNeighbours neighbours);
  ~MainViewer();
  MainViewer(const MainViewer&) = delete;
  MainViewer& operator=(const MainViewer&) = delete;

  // --- Shown document and page table ---
  // Shows the item (nullptr: nothing) and applies bShowViewer at the end.
  // Its pictures are read as one task (picture_reads.h): when another
  // program holds a picture's file, the window waits for it once, however
  // many pages, and then shows no document but says why (lblUnavailable);
  // nothing of it is kept, so showing it again reads it anew.
  void InitViewer(const ViewerItem* Item, bool bShowViewer);
  void DeInitViewer();
  void ShowViewer(bool bVisible);
  static long long GetPageNumber(const QString& sKey);
  // The first page whose control index is `index`, else -1.
  int PageIndexOfControl(int index) const;
  void InitPageControl(imaging::ImagingControl& control, qint32 id);

  // --- The working image ---
  // Loads row nId into lMain (0 frees it); see the picture store's
  // LoadPicture. True when lMain holds the row afterwards. Within a task of
  // reads that already found a held file (picture_reads.h) nothing is read
  // and the answer is False.
  bool LoadPicture(qint32 nId);
  // Whether the last LoadPicture of a row failed because another program
  // holds the picture's file (or its task had found one held already).
  bool LastLoadHeld() const { return lastLoadHeld_; }
  // Makes lMain hold the current page and its selection (multipage view).
  bool SetAppropriateBitmap();
  // Frees the undo copy; with an undo step pending, resets miUndo.
  void ClearUndo();
  // Copies lMain's image as the undo copy (not when read-only).
  void StoreUndo();
  // Puts the undo copy back into lMain and writes it back to the page's
  // picture; the copy is dropped. False when there is none or the write-back
  // failed (reported).
  bool UndoImageEdit();

  // --- Image edits (commands 15, 12, 13, 14, 17) ---
  void RotateImage();
  void InvertImage();
  void DespeckleImage();
  void SharpenImage();
  void CropToSelection();

  // --- Mouse, selection and zoom to selection (command 18) ---
  void lMain_MouseDown(int Button, int Shift, double X, double Y);
  void lPage_MouseDown(int Index, int Button, int Shift, double X, double Y);
  void MouseUp(int Button, int Shift, double X, double Y);
  void FocusViewPort();
  void RegionChanged(imaging::ImagingControl& control);
  void MyRectZoom(imaging::ImagingControl* lRef);
  void ZoomToSelection();
  // The control the mouse commands act on: lMain, or the current page's.
  imaging::ImagingControl* ActivePageControl() const;

  // --- Memos (command 34) ---
  void AddMemo();
  // The memo of the shown page (the single view's is made on first use).
  CMemo* ShownMemo();

  // --- Strip, cache and scrolling ---
  void InitViewPort();
  void ShowDocuments(int nViewPortWidth, int nViewPortHeight, bool bResizing);
  void ShowPageStatus(int page, int count);
  void CSb_Change(int eBar);
  void MakePageCurrent(int Index);
  void JumpToPage(long long nPage);

  // --- Zoom and layout ---
  // The zoom box, its menu, the zoom state and the zoom commands.
  ViewerZoom& Zoom() const { return *zoom_; }
  void UpdateViewerLayout();
  void ResetZoomIfEmpty();
  void RefreshMainImage();

  // --- Navigation ---
  void GoFirstItem();
  void GoPreviousItem();
  void GoNextItem();
  void GoLastItem();

  // --- Controls (names as on the main window) ---
  QWidget* picContainer() const { return container_; }
  QWidget* picViewPort = nullptr;
  imaging::ImagingControl* lMain = nullptr;
  imaging::ImagingControl* lUndo = nullptr;
  // Page controls by index; element 0 always exists, others are null while
  // not loaded.
  std::vector<QPointer<imaging::ImagingControl>> lPage;
  std::unique_ptr<ViewerScrollBars> CSb;
  // Over the empty pane after a showing that another program's hold
  // stopped: why no document is shown. Made on first use; hidden again
  // when the viewer is emptied or shows another item.
  QPointer<QLabel> lblUnavailable;

  // --- State ---
  std::vector<PageRecord> PageTable;  // element 0 holds no page
  int CurrentPageIndex = 0;
  int g_nPageCount = 0;
  bool m_bMultiPageView = false;
  bool m_bViewerVisible = false;
  qint32 m_nShownDocumentId = 0;
  qint32 g_nViewerDocumentId = 0;
  long long g_nDocWidth = 0;
  long long g_nDocHeight = 0;
  long long g_nViewWidth = 0;
  long long g_nViewHeight = 0;
  int g_nPageGap = 8;
  long long g_nHalfView = 0;
  // An undo copy exists; ClearUndo resets miUndo while it is set.
  bool m_bUndoAvailable = true;
  bool m_bOcrPending = false;
  // The single view's memo, made on first use.
  std::unique_ptr<CMemo> m_oMemo;
  std::shared_ptr<const MemoContext> memoContext() const { return memoContext_; }

  // Page controls loaded now (element 0 counts when it holds an image).
  int LoadedPageControls() const;

 private:
  friend class PictureReads;
  bool resizedBefore() const;
  bool busy() const;
  bool readOnly() const;
  dao::Database* database() const;
  void setState();
  bool viewPortHasFocus() const;
  void ensureScrollBars();
  // Sizes measured at this showing by row id, for rows whose size is not
  // stored.
  using MeasuredSizes = std::unordered_map<qint32, QSize>;
  bool buildTable(qint32 headId, const CMeasureTime& timer, const MeasuredSizes& measured);
  ViewerZoomHooks zoomHooks();
  void layOutKeepingPage();
  // Measures the rows without a stored size and tries to store what it
  // measured; the showing takes the sizes measured whether or not they were
  // stored.
  MeasuredSizes measureSizes(qint32 headId);
  // The pixel size of row id's picture, read from its stored header where
  // that can be read, else by loading the picture into lMain; none when it
  // cannot be loaded either.
  std::optional<QSize> measurePage(qint32 id);
  imaging::ImagingControl* pageControl(int index) const;
  imaging::ImagingControl* loadPageControl(int index);
  void unloadPageControl(int index);
  void showMultipage(int vpW, int vpH, bool bResizing);
  void showSingle(int vpW, int vpH);
  enum class Edit { Rotate, Invert, Despeckle, Sharpen };
  void wholePageEdit(Edit edit);
  bool writeBack();
  void resetSizeCache(qint32 id);
  // The current page of the strip changed its size by an edit: its row
  // keeps the stored picture's size (measured again later when the edit
  // was not saved), and the strip is laid out from the new size at once.
  void pageSizeChanged(bool saved);
  bool hasSelectedItem() const;
  QWidget* mainWindow() const;
  void occupy(bool occupied, bool setFocus);
  void connectControl(imaging::ImagingControl& control, int index);
  // Held while a control's signal is handled. Qt goes on delivering the
  // control's event after the handler (a right click's context-menu event),
  // so a page control the handler takes out of the strip, through a pop-up
  // or a box and the pumps after them, is deleted only once the outermost
  // handler has returned.
  class InHandler {
   public:
    explicit InHandler(MainViewer& viewer);
    ~InHandler();
    InHandler(const InHandler&) = delete;
    InHandler& operator=(const InHandler&) = delete;

   private:
    MainViewer& viewer_;
    QPointer<QObject> alive_;  // the viewer's guard: gone with the viewer
  };
  void mouseDown(int Button, int Shift, double X, double Y);
  void preparePopup(imaging::ImagingControl& control, double X, double Y);

  MainViewerNeighbours n_;
  QPointer<QWidget> container_;
  // Context of every connection to the part: its widgets may outlive it
  // (the zoom box sits on a toolbar), so destroying it cuts them off.
  std::unique_ptr<QObject> guard_;
  std::unique_ptr<ViewerZoom> zoom_;
  int previousVValue_ = 0;
  bool inLayout_ = false;
  int handlersRunning_ = 0;
  // Page controls taken out of the strip while a handler ran.
  std::vector<QPointer<imaging::ImagingControl>> retired_;
  std::shared_ptr<const MemoContext> memoContext_;

  // --- Files another program holds ---
  // Whether the task of reads in progress, or one around it, found a held
  // file.
  bool readsHeld() const;
  void noteHeldRead();
  // The showing of document id is given up: the viewer emptied, the reason
  // in the pane and the log.
  void showUnavailable(qint32 id);
  void hideUnavailable();
  void placeUnavailable();
  // A page that came into view of the shown document (scrolling, a new
  // layout) found its file held: the showing is given up once no command
  // and no wait runs.
  void abandonHeldShowing(qint32 id);
  qint32 shownDocument() const;
  PictureReads* reads_ = nullptr;  // the innermost task of reads
  bool lastLoadHeld_ = false;
  // The shown document met a held file: the strip loads no more pages of it.
  bool showingHeld_ = false;
  bool initialising_ = false;  // InitViewer runs
};

}  // namespace viewer
