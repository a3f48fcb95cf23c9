// The mouse side of the viewer: the selection region on lMain and the page
// controls, the pop-up, zoom to selection, and the memo command.

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QLineEdit>
#include <QMenu>
#include <cmath>

#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/program_state/reader_edition.h"
#include "platform/imaging/imaging_control.h"
#include "platform/ui/twips.h"
#include "viewer/main_viewer.h"
#include "viewer/viewer_math.h"

namespace viewer {

namespace {

// A pop-up entry by name: an item, or the entry of a submenu.
QAction* popupEntry(QMenu* menu, const QString& name) {
  // Also ends the recursion: an entry without a submenu passes null here.
  if (!menu) return nullptr;
  for (QAction* a : menu->actions()) {
    if (a->objectName() == name || (a->menu() && a->menu()->objectName() == name)) return a;
    if (QAction* found = popupEntry(a->menu(), name)) return found;
  }
  return nullptr;
}

void setEnabled(QMenu* menu, const char* name, bool enabled) {
  if (QAction* a = popupEntry(menu, QString::fromUtf8(name))) a->setEnabled(enabled);
}

void setVisible(QMenu* menu, const char* name, bool visible) {
  if (QAction* a = popupEntry(menu, QString::fromUtf8(name))) a->setVisible(visible);
}

// Runs one handler step; a failure is logged and the handler goes on.
template <typename F>
void step(const char* what, F&& f) {
  // An exception must not travel out of a slot into Qt's event loop, so it stops here.
  try {
    f();
  } catch (const std::exception& e) {
    User::WriteLog(QStringLiteral("Viewer %1 failed: %2").arg(QString::fromUtf8(what),
                                                               QString::fromUtf8(e.what())),
                   true, LOG_ERROR);
  }
}

}  // namespace

// While the count is above 0, abandonHeldShowing puts its work off and controls in retired_ are
// not yet deleted.
MainViewer::InHandler::InHandler(MainViewer& viewer)
    : viewer_(viewer), alive_(viewer.guard_.get()) {
  ++viewer_.handlersRunning_;
}

MainViewer::InHandler::~InHandler() {
  // alive_ is tested first, because the handler may have destroyed the viewer, and then the count
  // must not be touched. With nested handlers the inner one takes the count from 2 to 1 and
  // returns; the outer one reaches 0 and clears retired_.
  if (!alive_ || --viewer_.handlersRunning_ > 0) return;
  // Posted from here, the deletions wait until Qt has done with the event.
  for (const QPointer<imaging::ImagingControl>& c : viewer_.retired_)
    if (c) c->deleteLater();
  viewer_.retired_.clear();
}

// A negative index means lMain; otherwise it is the index handed on to MakePageCurrent at a press.
// Connections use guard_ as their context, so they end with it and no handler runs on a viewer
// that is gone. Click is connected for lMain alone.
void MainViewer::connectControl(imaging::ImagingControl& control, int index) {
  QObject* ctx = guard_.get();
  imaging::ImagingControl* c = &control;
  if (index < 0) {
    QObject::connect(c, &imaging::ImagingControl::MouseDown, ctx,
                     [this](int b, int s, double x, double y) {
                       const InHandler running(*this);
                       lMain_MouseDown(b, s, x, y);
                     });
    QObject::connect(c, &imaging::ImagingControl::Click, ctx, [this] {
      const InHandler running(*this);
      step("click", [this] { FocusViewPort(); });
    });
  } else {
    QObject::connect(c, &imaging::ImagingControl::MouseDown, ctx,
                     [this, index](int b, int s, double x, double y) {
                       const InHandler running(*this);
                       lPage_MouseDown(index, b, s, x, y);
                     });
  }
  QObject::connect(c, &imaging::ImagingControl::KeyDown, ctx,
                   [this](int keyCode, int, Qt::KeyboardModifiers modifiers) {
                     const InHandler running(*this);
                     step("key press", [&] {
                       // A copy: the key's operation may pump events that
                       // take this viewer, and its neighbours, away.
                       const auto handle = n_.handleKeyDown;
                       if (handle) handle(keyCode, modifiers);
                     });
                   });
  QObject::connect(c, &imaging::ImagingControl::MouseUp, ctx,
                   [this](int b, int s, double x, double y) {
                     const InHandler running(*this);
                     MouseUp(b, s, x, y);
                   });
  QObject::connect(c, &imaging::ImagingControl::RegionChanged, ctx, [this, c] {
    const InHandler running(*this);
    step("region change", [this, c] { RegionChanged(*c); });
  });
}

// Page index and control index are different numbers; the way from one to the other is through
// PageTable. Null means that no page is current or that the page has no control.
imaging::ImagingControl* MainViewer::ActivePageControl() const {
  if (!m_bMultiPageView) return lMain;
  if (CurrentPageIndex < 1 || CurrentPageIndex >= int(PageTable.size())) return nullptr;
  return pageControl(PageTable[CurrentPageIndex].nControlIndex);
}

// In the multi-page view this can be null, for a page that has had no memo object yet. In the
// single-page view the object is made on first use, so the result is never null there.
CMemo* MainViewer::ShownMemo() {
  if (m_bMultiPageView) {
    if (CurrentPageIndex < 1 || CurrentPageIndex >= int(PageTable.size())) return nullptr;
    return PageTable[CurrentPageIndex].Memo.get();
  }
  if (!m_oMemo) m_oMemo = std::make_unique<CMemo>(memoContext_);
  return m_oMemo.get();
}

void MainViewer::lMain_MouseDown(int Button, int Shift, double X, double Y) {
  step("mouse press", [&] { mouseDown(Button, Shift, X, Y); });
}

void MainViewer::lPage_MouseDown(int Index, int Button, int Shift, double X, double Y) {
  step("mouse press", [&] {
    if (busy()) return;
    // Must come before mouseDown, which finds its control and memo through CurrentPageIndex. The
    // busy check comes earlier still, so that a running command keeps its current page.
    MakePageCurrent(Index);
    mouseDown(Button, Shift, X, Y);
  });
}

void MainViewer::mouseDown(int Button, int Shift, double X, double Y) {
  if (busy()) return;
  imaging::ImagingControl* control = ActivePageControl();
  CMemo* memo = ShownMemo();
  const bool image = control && control->ImgHandle() != 0;
  if (Button == 1 && image) {
    // A press starts a new region, so the old one goes first.
    control->ImgFreeRegion();
    control->setImgSelectMode(2);
    control->setImgRegionEnable(1);
    control->setImgRubberBand(1);
    // The press decides what MouseUp does with the finished region: 4 asks for OCR if it is ready,
    // 2 for a zoom. Shift is compared as a whole, so 6 matches neither and clears both flags. At
    // most one of the two flags is set afterwards.
    if (Shift == 4 && n_.ocrInitialised && n_.ocrInitialised()) {
      zoom_->m_bZoomPending = false;
      m_bOcrPending = true;
    } else if (Shift == 2) {
      zoom_->m_bZoomPending = true;
      m_bOcrPending = false;
    } else {
      zoom_->m_bZoomPending = false;
      m_bOcrPending = false;
    }
    // A plain click on the mark of a collapsed memo opens it. X and Y come in twips, while the
    // mark is tested in pixels.
    if (Shift == 0 && memo && memo->HasMemo() && !memo->Expanded()) {
      const int x = roundEven(ui::twipsToPixelsX(X));
      const int y = roundEven(ui::twipsToPixelsY(Y));
      if (CMemo::PointInUnexpandedRect(x, y)) memo->setExpanded(true);
    }
    return;
  }
  // Whatever is neither a left nor a right press on a picture drops a zoom or OCR still waiting
  // for its region.
  if (!(Button == 2 && image)) {
    zoom_->m_bZoomPending = false;
    m_bOcrPending = false;
    return;
  }
  control->setFocus(Qt::MouseFocusReason);
  const bool r = control->ImgRegionExists();
  QMenu* popup = n_.migPopup4;
  // A region swaps the two groups: with one, the entries for the selection are on and the
  // whole-page edits off; without one, the reverse.
  for (const char* name : {"piSharpen", "piDespeckle", "piInvert"}) setEnabled(popup, name, !r);
  for (const char* name : {"piPrintSel", "piOcrSel", "piDespeckleSel", "piInvertSel",
                           "piSharpenSel", "piZoom", "piMailSel", "piCopySel", "piCrop"})
    setEnabled(popup, name, r);
  // A memo that exists can be shown or hidden even when read-only; attaching a new one needs write
  // access.
  if (QAction* postIt = popupEntry(popup, QStringLiteral("piPostIt"))) {
    if (memo && memo->HasMemo()) {
      postIt->setEnabled(true);
      postIt->setText(memo->Expanded() ? Lanuage::GetText(935, QStringLiteral("Hide memo"))
                                       : Lanuage::GetText(934, QStringLiteral("Display memo")));
    } else {
      postIt->setEnabled(!readOnly());
      postIt->setText(Lanuage::GetText(933, QStringLiteral("Attach memo")));
    }
  }
  const bool pageEntries = m_bMultiPageView && !ReaderEdition;
  setVisible(popup, "piDeletePage", pageEntries);
  setVisible(popup, "piSep10", pageEntries);
  preparePopup(*control, X, Y);
}

void MainViewer::preparePopup(imaging::ImagingControl& control, double X, double Y) {
  // Read before the mode is changed below, and put back at the end.
  const int scaleMode = control.ImgScaleMode();
  const double srcW = control.ImgSrcWidth();
  const double srcH = control.ImgSrcHeight();
  // Screen pixels per picture pixel. A picture without a size gives 0, which skips the menu and
  // avoids dividing by zero below.
  const double xScale = srcW > 0 ? control.ImgDestWidth() / srcW : 0;
  const double yScale = srcH > 0 ? control.ImgDestHeight() / srcH : 0;
  // The menu's loop and the pump below run commands that may unload this
  // page's control (another document, a deleted page).
  QPointer<imaging::ImagingControl> alive(&control);
  control.setImgScaleMode(3);
  const double xPx = ui::twipsToPixelsX(X);
  const double yPx = ui::twipsToPixelsY(Y);
  if (xScale > 0 && yScale > 0) {
    // Turns the click into picture coordinates. With a source width of 2000 drawn 1000 wide, the
    // scale is 0.5; if both left edges are 0, a click at 300 falls on picture column 600.
    const float x = float(control.ImgSrcLeft() + (xPx / xScale - control.ImgDestLeft() / xScale));
    const float y = float(control.ImgSrcTop() + (yPx / yScale - control.ImgDestTop() / yScale));
    const bool inRegion = control.ImgPointInRegion(x, y);
    if (inRegion) setEnabled(n_.migPopup4, "piSelection", true);
    // No menu opens for a click beyond the right or bottom edge of the picture, unless it lies in
    // the region.
    if (n_.migPopup4 && (inRegion || (x < control.ImgWidth() && y < control.ImgHeight()))) {
      const QPoint global = control.mapToGlobal(QPoint(int(std::lround(xPx)), int(std::lround(yPx))));
      if (n_.popUp)
        n_.popUp(n_.migPopup4, global);
      else
        n_.migPopup4->exec(global);
    }
  }
  setState();
  QCoreApplication::processEvents();
  // With the control gone, there is no scale mode left to restore.
  if (!alive) return;
  control.ImgForceRepaint();
  control.setImgScaleMode(scaleMode);
}

void MainViewer::MouseUp(int Button, int Shift, double X, double Y) {
  (void)Button;
  (void)X;
  (void)Y;
  step("mouse release", [&] {
    if (busy()) return;
    imaging::ImagingControl* control = ActivePageControl();
    if (!control) return;
    // Ends the drawing mode that mouseDown began, even if nothing more is done below.
    control->setImgSelectMode(0);
    if (!hasSelectedItem() || control->ImgHandle() == 0) {
      if (control->ImgHandle() != 0) control->setImgRubberBand(0);
      return;
    }
    if (control->ImgRegionExists()) {
      // The zoom depends on the flag from the press alone, so the key may be let go before the
      // button. OCR needs Shift to be 4 at the release as well. The ecfMode hook, where set, takes
      // precedence over the global flag.
      if (zoom_->m_bZoomPending) {
        ZoomToSelection();
        zoom_->m_bZoomPending = false;
      } else if (Shift == 4 && m_bOcrPending && !(n_.ecfMode ? n_.ecfMode() : g_bEcfMode)) {
        if (m_bMultiPageView) {
          // lMain is set to the current page before the OCR hook is called with that page's
          // number; the single-page view passes -1 instead.
          SetAppropriateBitmap();
          if (n_.ocrDocuments) n_.ocrDocuments(true, PageTable[CurrentPageIndex].nPage);
        } else if (n_.ocrDocuments) {
          n_.ocrDocuments(true, -1);
        }
        m_bOcrPending = false;
      }
    }
    setState();
  });
}

void MainViewer::FocusViewPort() {
  imaging::ImagingControl* control = ActivePageControl();
  if (!control || control->ImgHandle() == 0) return;
  // A click that left no region has nothing to zoom to or read, so a waiting request is dropped.
  if (!control->ImgRegionExists()) {
    zoom_->m_bZoomPending = false;
    m_bOcrPending = false;
  }
  if (hasSelectedItem() && picViewPort->isVisible() && picViewPort->isEnabled() &&
      !picViewPort->hasFocus())
    picViewPort->setFocus(Qt::MouseFocusReason);
}

void MainViewer::RegionChanged(imaging::ImagingControl& control) {
  control.setImgNoRegionSwitch(!control.ImgRegionExists());
  setState();
}

void MainViewer::ZoomToSelection() {
  step("zoom to selection", [this] { MyRectZoom(ActivePageControl()); });
}

// Measures the region, sets a zoom at which it fills the viewport, lays the pages out, measures it
// again and scrolls so that it sits in the middle. The region itself is removed on the way.
void MainViewer::MyRectZoom(imaging::ImagingControl* lRef) {
  // Without a region of some size there is nothing to zoom to.
  if (!lRef || lRef->ImgHandle() == 0 || !lRef->ImgRegionExists()) return;
  // Converts two opposite corners of the region and takes the size from their difference. left and
  // top must be set before the second conversion, which overwrites the converted point.
  const auto corners = [lRef](long long& left, long long& top, long long& w, long long& h) {
    const double rl = lRef->ImgRegionLeft();
    const double rt = lRef->ImgRegionTop();
    const double rw = lRef->ImgRegionWidth();
    const double rh = lRef->ImgRegionHeight();
    lRef->ImgConvertPoint(rl, rt);
    left = roundEven(lRef->ImgConvertedX());
    top = roundEven(lRef->ImgConvertedY());
    lRef->ImgConvertPoint(rl + rw, rt + rh);
    w = roundEven(lRef->ImgConvertedX() - left);
    h = roundEven(lRef->ImgConvertedY() - top);
  };
  long long left = 0, top = 0, w = 0, h = 0;
  corners(left, top, w, h);
  if (w <= 0 || h <= 0) return;
  // The smaller ratio wins, so that the whole region fits. At zoom 50, a region of 250 x 400 in a
  // viewport of 1000 x 800 allows 200 across and 100 down, which gives 100.
  const double zoom = std::min(zoom_->g_sngZoom * picViewPort->width() / double(w),
                               zoom_->g_sngZoom * picViewPort->height() / double(h));
  zoom_->setFitButtons(false, false);
  // The new zoom is handed over as the text of the zoom box, such as "100 %"; g_sngZoom is not set
  // here.
  zoom_->cmbZoom->setText(QString::number(roundEven(zoom)) + QStringLiteral(" %"));
  UpdateViewerLayout();
  // The layout changed the scale, so the first values no longer hold. This must come before the
  // region is freed, as it is read from there.
  corners(left, top, w, h);
  if (lRef->ImgRegionExists()) {
    lRef->setImgRubberBand(0);
    lRef->ImgFreeRegion();
  }
  if (!CSb) return;
  const long long H = lRef->height();
  const long long V = picViewPort->height();
  const long long W = lRef->width();
  const long long U = picViewPort->width();
  // A divisor of zero or less means the page fits that way: the bar stays.
  if (m_bMultiPageView) {
    const int page = CurrentPageIndex >= 1 && CurrentPageIndex < int(PageTable.size())
                         ? PageTable[CurrentPageIndex].nPage
                         : 1;
    // The region's top within the whole strip, then moved up by half the spare height. For page 3
    // with H = 1000, a gap of 10, top = 100, V = 600 and h = 200: 2 x 1010 + 100 = 2120, less 200
    // is 1920. With 5 pages the divisor is 5050 - 600 - 10 = 4440, so the bar goes to about 43 %
    // of its maximum.
    long long t = (H + g_nPageGap) * (page - 1) + top;
    t = roundEven(t - (V - h) / 2.0);
    const double divisor = double(H + g_nPageGap) * g_nPageCount - V - g_nPageGap;
    if (divisor > 0) CSb->SetValue(1, roundEven(t / divisor * CSb->Max(1)));
  } else {
    // The same centring for a single page, where the scrollable height is just H - V.
    const long long t = roundEven(top - (V - h) / 2.0);
    const double divisor = double(H - V);
    if (divisor > 0) CSb->SetValue(1, roundEven(t / divisor * CSb->Max(1)));
  }
  // Bar 0 is the horizontal one. With left = 700, w = 300, U = 1000 and W = 1500, l is 350 and the
  // divisor 500, so the bar goes to 70 % of its maximum.
  const long long l = roundEven(left - (U - w) / 2.0);
  const double divisor = double(W - U);
  if (divisor > 0) CSb->SetValue(0, roundEven(l / divisor * CSb->Max(0)));
}

void MainViewer::AddMemo() {
  step("memo command", [this] {
    if (m_bMultiPageView) {
      if (CurrentPageIndex < 1 || CurrentPageIndex >= int(PageTable.size())) return;
      PageRecord& page = PageTable[CurrentPageIndex];
      if (!page.Memo) page.Memo = std::make_shared<CMemo>(memoContext_);
      imaging::ImagingControl* control = pageControl(page.nControlIndex);
      if (!page.Memo->HasMemo()) {
        // Before a first memo is made, a page whose top lies above the viewport's inset is brought
        // into view and the strip is scrolled to its left edge. A page that already has a memo
        // stays where it is.
        if (control && control->y() < kViewPortInset) JumpToPage(page.nPage);
        if (CSb && CSb->Visible(0)) CSb->SetValue(0, 0);
      }
      // The jump may have changed the page's control.
      control = page.bLoaded ? pageControl(page.nControlIndex) : nullptr;
      page.Memo->NewMemo(page.nId, control, QString(), 10, 1, 0, 0);
    } else {
      CMemo* memo = ShownMemo();
      // The pointer needs no check, since ShownMemo makes the object in this view. A first memo
      // scrolls the page to its top left corner.
      if (!memo->HasMemo() && CSb) {
        CSb->SetValue(0, 0);
        CSb->SetValue(1, 0);
      }
      memo->NewMemo(m_nShownDocumentId, lMain, QString(), 10, 1, 0, 0);
    }
  });
}

}  // namespace viewer
