#include "viewer/main_viewer.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QScopedValueRollback>

#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/measure_time.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/program_state/reader_edition.h"
#include "platform/dao/database.h"
#include "platform/dao/lock_wait.h"
#include "platform/imaging/imaging_control.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/page_size.h"
#include "viewer/item_kind.h"
#include "viewer/page_rows.h"
#include "viewer/picture_reads.h"
#include "viewer/picture_source.h"
#include "viewer/viewer_math.h"

namespace viewer {

namespace {

// The hourglass for the length of a scope.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

QString seconds(const CMeasureTime& timer) {
  return QString::number(double(timer.Elapsed()), 'f', 2);
}

}  // namespace

// --- Neighbours ---

bool MainViewer::resizedBefore() const { return !n_.resizedBefore || n_.resizedBefore(); }
bool MainViewer::busy() const { return n_.busy && n_.busy(); }
bool MainViewer::readOnly() const {
  return ReaderEdition || (n_.readOnlyDatabase && n_.readOnlyDatabase());
}
dao::Database* MainViewer::database() const {
  dao::Database* db = n_.mainDatabase ? n_.mainDatabase() : nullptr;
  return db && db->isOpen() ? db : nullptr;
}
void MainViewer::setState() {
  if (n_.setState) n_.setState();
}

// --- Construction ---

MainViewer::MainViewer(MainViewerNeighbours neighbours)
    : n_(std::move(neighbours)), container_(n_.picContainer), guard_(std::make_unique<QObject>()) {
  memoContext_ = std::make_shared<MemoContext>(
      MemoContext{[this] { return database(); }, [this] { return readOnly(); }});
  auto* viewPort = new QFrame(container_);
  viewPort->setObjectName(QStringLiteral("picViewPort"));
  viewPort->setFrameStyle(QFrame::Box | QFrame::Plain);
  viewPort->setLineWidth(1);
  viewPort->setFocusPolicy(Qt::StrongFocus);
  picViewPort = viewPort;
  // The pane takes the focus for its viewport, where the scroll keys act.
  if (container_) container_->setFocusProxy(viewPort);

  lMain = new imaging::ImagingControl(picViewPort);
  lMain->setObjectName(QStringLiteral("lMain"));
  lMain->setImgRaiseErrors(false);
  lMain->hide();
  connectControl(*lMain, -1);

  lUndo = new imaging::ImagingControl(container_);
  lUndo->setObjectName(QStringLiteral("lUndo"));
  lUndo->setImgRaiseErrors(false);
  lUndo->hide();

  lPage.push_back(nullptr);
  loadPageControl(0);
  PageTable.resize(1);

  zoom_ = std::make_unique<ViewerZoom>(container_, zoomHooks());
}

MainViewer::~MainViewer() {
  // Ending the memos saves them through the neighbours, which go next.
  try {
    PageTable.clear();
    m_oMemo.reset();
  } catch (...) {
  }
  zoom_.reset();
  guard_.reset();
}

// --- Shown document ---

void MainViewer::ensureScrollBars() {
  if (!CSb) {
    CSb = n_.makeScrollBars ? n_.makeScrollBars(container_) : makeOwnScrollBars(container_);
    if (!CSb) return;
    CSb->SetChangeHandler([this](int bar) {
      try {
        CSb_Change(bar);
      } catch (const std::exception& e) {
        User::WriteLog(QStringLiteral("Viewer layout failed: %1").arg(e.what()), true, LOG_ERROR);
      }
    });
  }
  CSb->SetMax(1, kScrollMax);
  CSb->SetMax(0, kScrollMax);
  CSb->SetValue(1, 0);
  CSb->SetValue(0, 0);
}

void MainViewer::InitViewer(const ViewerItem* Item, bool bShowViewer) {
  ensureScrollBars();
  CMeasureTime timer;
  hideUnavailable();
  showingHeld_ = false;

  const ItemKind kind = Item ? itemKindOfKey(Item->Key) : ItemKind::Unknown;
  const bool several = Item && n_.multiSelection && n_.multiSelection();
  if (!Item || several || (kind != ItemKind::Picture && kind != ItemKind::Multipage)) {
    if (several) lMain->hide();
    DeInitViewer();
    ShowViewer(false);
    User::WriteLog(QStringLiteral("Loaded in ") + seconds(timer) + QStringLiteral(" seconds"), true,
                   LOG_INFO);
    return;
  }

  WaitCursor wait;
  const qint32 tag = Item->Tag;
  // Everything the showing reads, however many pages, waits once in all
  // for a file another program holds.
  PictureReads reads(*this);
  const QScopedValueRollback<bool> initialising(initialising_, true);
  if (tag != m_nShownDocumentId) ShowViewer(false);
  m_bMultiPageView = kind == ItemKind::Multipage;

  if (m_bMultiPageView) {
    User::WriteLog(QStringLiteral("Load multipage document [%1]").arg(tag), true, LOG_INFO);
    const MeasuredSizes measured = readOnly() ? MeasuredSizes() : measureSizes(tag);
    if (!reads.held() && !buildTable(tag, timer, measured)) return;
  } else {
    User::WriteLog(QStringLiteral("Load image [%1]").arg(tag), true, LOG_INFO);
    LoadPicture(tag);
    if (!reads.held()) {
      // The memo on show is saved before its row is read again (a crop lays
      // the same page out anew).
      CMemo& memo = *ShownMemo();
      memo.HideMemo();
      memo.InitMemo(tag);
      memo.ShowMemo(lMain);
      if (lMain->ImgHandle() != 0) {
        g_nDocWidth = lMain->ImgWidth();
        g_nDocHeight = lMain->ImgHeight();
      } else {
        g_nDocWidth = picViewPort->width();
        g_nDocHeight = picViewPort->height();
      }
      g_nPageCount = 1;
      if (lMain->isHidden()) {
        ResetZoomIfEmpty();
        RefreshMainImage();
      }
    }
  }

  // The pages in view are read by the layout, which may find one held too.
  if (!reads.held()) UpdateViewerLayout();
  if (reads.held()) {
    showUnavailable(tag);
  } else {
    ShowViewer(bShowViewer);
  }
  User::WriteLog(QStringLiteral("Loaded in ") + seconds(timer) + QStringLiteral(" seconds"), true,
                 LOG_INFO);
}

std::optional<QSize> MainViewer::measurePage(qint32 id) {
  // A file another program holds: the showing reads nothing more.
  if (readsHeld()) return std::nullopt;
  // The stored picture's header tells its size at a fraction of the cost
  // of decoding it, which for a long document froze the window.
  QByteArray bytes;
  bool read = false;
  try {
    read = n_.pictures && n_.pictures->ReadPicture(id, bytes);
  } catch (const std::exception&) {
    read = false;
  }
  QSize size;
  if (read && imaging::readPageSize(bytes, size) == imaging::kImgOk &&
      sizeMeasured(size.width(), size.height()))
    return size;
  // Otherwise the picture is loaded, which reports why it cannot be read
  // (a held file, a damaged picture) as any load of it does.
  if (LoadPicture(id) && lMain->ImgHandle() != 0)
    return QSize(lMain->ImgWidth(), lMain->ImgHeight());
  return std::nullopt;
}

MainViewer::MeasuredSizes MainViewer::measureSizes(qint32 headId) {
  MeasuredSizes measured;
  dao::Database* db = database();
  if (!db) return measured;  // reported while the table is built
  std::vector<std::pair<qint32, QSize>> sizes;
  try {
    for (qint32 id : unmeasuredRows(*db, headId)) {
      // A file another program holds: the showing stops at the first page.
      if (readsHeld()) break;
      if (const std::optional<QSize> size = measurePage(id)) {
        measured[id] = *size;
        sizes.emplace_back(id, *size);
      }
    }
  } catch (const dao::DaoError& e) {
    User::WriteLog(QStringLiteral("Unable to measure the pages of [%1]: %2 (%3)")
                       .arg(headId)
                       .arg(e.description())
                       .arg(e.number()),
                   true, LOG_ERROR);
  }
  // Storing only spares later showings the measuring: one short write for
  // all the pages, which waits for no other program (one writing the
  // archive leaves the sizes to a later showing).
  try {
    const dao::LockWaitBudget noWait(0);
    storeSizes(*db, sizes);
  } catch (const dao::DaoError& e) {
    User::WriteLog(QStringLiteral("Unable to store the page sizes of [%1]: %2 (%3)")
                       .arg(headId)
                       .arg(e.description())
                       .arg(e.number()),
                   true, LOG_ERROR);
  }
  return measured;
}

bool MainViewer::buildTable(qint32 headId, const CMeasureTime& timer,
                            const MeasuredSizes& measured) {
  const auto report = [](int number) {
    if (number != 10)
      User::ShowError(
          QStringLiteral("An error occured while initializing viewer (%1)").arg(number));
  };
  PageTable.assign(1, PageRecord{});
  int i = 0;
  dao::Database* db = database();
  if (!db) {
    // No database object: the run-time's error 91 ends the viewer's set-up.
    report(91);
    return false;
  }
  PageRows rows;
  try {
    rows = readPageRows(*db, headId);
  } catch (const dao::DaoError& e) {
    report(e.number());
  }
  if (!rows.headFound)
    User::WriteLog(QStringLiteral("Multipage document [%1] was not found").arg(headId), true,
                   LOG_ERROR);
  if (rows.truncated)
    User::WriteLog(QStringLiteral("Multipage document [%1] has more than %2 pages; "
                                  "the pages after page %2 are not shown")
                       .arg(headId)
                       .arg(kMaxPages),
                   true, LOG_ERROR);
  const bool measureInMemory = readOnly();
  PageTable.reserve(rows.rows.size() + 1);
  for (const PageRow& row : rows.rows) {
    ++i;
    PageRecord r;
    r.nId = row.id;
    r.nWidth = row.width;
    r.nHeight = row.height;
    if (r.nWidth == 0 || r.nHeight == 0) {
      if (const auto size = measured.find(r.nId); size != measured.end()) {
        r.nWidth = size->second.width();
        r.nHeight = size->second.height();
      } else if (const std::optional<QSize> size =
                     measureInMemory ? measurePage(r.nId) : std::nullopt) {
        r.nWidth = size->width();
        r.nHeight = size->height();
      }
    }
    g_nDocWidth = std::max<long long>(r.nWidth, g_nDocWidth);
    g_nDocHeight = std::max<long long>(r.nHeight, g_nDocHeight);
    r.bLoaded = false;
    r.nPage = i;
    r.Memo = std::make_shared<CMemo>(memoContext_);
    r.Memo->InitMemo(r.nId);
    PageTable.push_back(std::move(r));
  }
  g_nPageCount = i;
  User::WriteLog(QStringLiteral("%1 Pages initialized in ").arg(i) + seconds(timer) +
                     QStringLiteral(" seconds"),
                 true, LOG_INFO);
  return true;
}

void MainViewer::DeInitViewer() {
  hideUnavailable();
  showingHeld_ = false;
  if (m_oMemo) {
    m_oMemo->HideMemo();
    m_oMemo->DeInitMemo();
  }
  LoadPicture(0);
  if (n_.setPageStatus) n_.setPageStatus(QString());
  for (PageRecord& r : PageTable)
    if (r.Memo) r.Memo->HideMemo();
  PageTable.assign(1, PageRecord{});
  for (int i = 0; i < int(lPage.size()); ++i) {
    if (imaging::ImagingControl* c = pageControl(i)) {
      c->setImgHandle(0);
      c->hide();
      if (i != 0) unloadPageControl(i);
    }
  }
  lPage.resize(1);
  m_bMultiPageView = false;
  lMain->hide();
  lMain->setImgRepaint(false);
  CurrentPageIndex = 0;
  g_nPageCount = 0;
  g_nDocWidth = 0;
  g_nDocHeight = 0;
  g_nViewHeight = 0;
  g_nViewWidth = 0;
  if (CSb) {
    CSb->SetValue(1, 0);
    CSb->SetValue(0, 0);
    CSb->SetVisible(1, false);
    CSb->SetVisible(0, false);
  }
  m_nShownDocumentId = -1;
  QCoreApplication::processEvents();
}

void MainViewer::ShowViewer(bool bVisible) {
  m_bViewerVisible = bVisible;
  if (container_) container_->show();
  picViewPort->show();
  if (bVisible && m_bMultiPageView) {
    lMain->hide();
    for (int i = 0; i < int(lPage.size()); ++i) {
      imaging::ImagingControl* c = pageControl(i);
      if (!c) continue;
      const bool shown = i + 1 < int(PageTable.size()) && PageTable[i + 1].bVisible;
      c->setVisible(shown);
    }
  } else if (bVisible) {
    lMain->setVisible(lMain->ImgHandle() != 0);
    for (int i = 0; i < int(lPage.size()); ++i)
      if (imaging::ImagingControl* c = pageControl(i)) c->hide();
  } else {
    lMain->hide();
    for (int i = 0; i < int(lPage.size()); ++i)
      if (imaging::ImagingControl* c = pageControl(i)) c->hide();
  }
}

long long MainViewer::GetPageNumber(const QString& sKey) { return viewer::GetPageNumber(sKey); }

int MainViewer::PageIndexOfControl(int index) const {
  for (int i = 1; i < int(PageTable.size()); ++i)
    if (PageTable[i].nControlIndex == index) return i;
  return -1;
}

void MainViewer::InitPageControl(imaging::ImagingControl& control, qint32 id) {
  // Every page gets the strip's one frame; a page of another shape (a
  // rotated one) keeps its proportions in it rather than being stretched.
  control.setImgSizeMode(imaging::kSizeFit);
  // A page of a showing that met a held file is not read (the showing is
  // being given up).
  if (!showingHeld_ && LoadPicture(id)) {
    control.setImgHandle(lMain->ImgHandle());
    QPalette palette = control.palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 208));
    control.setPalette(palette);
  }
  control.ImgForceRepaint();
  control.setImgRepaint(false);
  if (control.parentWidget() != picViewPort) control.setParent(picViewPort);
}

int MainViewer::LoadedPageControls() const {
  int count = 0;
  for (int i = 0; i < int(lPage.size()); ++i) {
    imaging::ImagingControl* c = pageControl(i);
    if (c && (i != 0 || c->ImgHandle() != 0)) ++count;
  }
  return count;
}

// --- The working image ---

bool MainViewer::LoadPicture(qint32 nId) {
  if (!resizedBefore()) return false;
  setState();
  bool result = true;
  if (nId == 0) {
    lMain->setImgHandle(0);
    m_nShownDocumentId = -1;
    g_nViewerDocumentId = -1;
    ClearUndo();
  } else if (nId == m_nShownDocumentId && lMain->ImgHandle() != 0) {
    return true;
  } else {
    ClearUndo();
    m_nShownDocumentId = nId;
    g_nViewerDocumentId = nId;
    lastLoadHeld_ = false;
    if (readsHeld()) {
      // The task met a held file already: it reads nothing more.
      lastLoadHeld_ = true;
      result = false;
    } else {
      // A fitted view needs no full-size decode: edits, recognition, export
      // and larger zooms decode the full page when they first read it.
      const QSize pane = container_ ? container_->size() : picViewPort->size();
      lMain->setImgLoadFit(zoom_->fitPagePressed()    ? pane
                           : zoom_->fitWidthPressed() ? QSize(pane.width(), 0)
                                                      : QSize());
      try {
        result = n_.pictures && n_.pictures->LoadPicture(nId, *lMain) && lMain->ImgHandle() != 0;
      } catch (const std::exception& e) {
        // The viewer runs inside event handlers: a failing load is a missing picture.
        User::WriteLog(QStringLiteral("Unable to load picture [%1]: %2").arg(nId).arg(e.what()),
                       true, LOG_ERROR);
        result = false;
      }
      if (!result && n_.pictures && n_.pictures->LastLoadHeld()) noteHeldRead();
    }
    if (!result) {
      lMain->setImgHandle(0);
      m_nShownDocumentId = -1;
      g_nViewerDocumentId = -1;
      ClearUndo();
    } else {
      lMain->setImgRepaint(false);
    }
  }
  if (nId == 0 || lMain->ImgHandle() == 0 || lMain->isHidden()) {
    if (lMain->ImgSizeMode() != imaging::kSizeFit) lMain->setImgZoom(100);
    lMain->setImgRepaint(true);
  }
  return result;
}

bool MainViewer::SetAppropriateBitmap() {
  if (!m_bMultiPageView) return true;
  if (CurrentPageIndex < 1 || CurrentPageIndex >= int(PageTable.size())) return false;
  const PageRecord& page = PageTable[CurrentPageIndex];
  imaging::ImagingControl* control = pageControl(page.nControlIndex);
  if (!control) return false;
  const bool result = lMain->ImgHandle() != control->ImgHandle() ? LoadPicture(page.nId) : true;
  if (control->ImgRegionExists()) {
    lMain->setImgRegionEnable(1);
    lMain->setImgRubberBand(1);
    lMain->ImgSetRegionRect(control->ImgRegionLeft(), control->ImgRegionTop(),
                            control->ImgRegionWidth(), control->ImgRegionHeight(), 1);
  }
  return result;
}

void MainViewer::ClearUndo() {
  lUndo->setImgHandle(0);
  if (!m_bUndoAvailable) return;
  m_bUndoAvailable = false;
  if (n_.miUndo) {
    n_.miUndo->setText(Lanuage::GetText(1072, QStringLiteral("Ongedaan maken")));
    n_.miUndo->setEnabled(false);
  }
}

}  // namespace viewer
