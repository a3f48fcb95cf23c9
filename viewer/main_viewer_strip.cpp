// The strip of pages, the page cache and the scroll bars.

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include "foundations/lanuage.h"
#include "platform/imaging/imaging_control.h"
#include "viewer/main_viewer.h"
#include "viewer/picture_reads.h"
#include "viewer/viewer_globals.h"
#include "viewer/viewer_math.h"

namespace viewer {

namespace {
// Places the pages in the viewport and keeps image controls only for those in view or cached. A
// scroll bar change enters ShowDocuments, which lays out either the strip or the single image. The
// strip walks PageTable from slot 1, loads a control when its page comes into view and hides or
// unloads it when the page leaves. CurrentPageIndex is shared state: scrolling moves it during the
// layout, and a click or JumpToPage moves it through MakePageCurrent.
const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);
}  // namespace

imaging::ImagingControl* MainViewer::pageControl(int index) const {
  if (index < 0 || index >= int(lPage.size())) return nullptr;
  return lPage[index].data();
}

// Grows lPage with empty slots up to the index, so loading 5 into a list of one leaves 1 to 4
// null. A control already there is returned as it is, which keeps its click from being connected
// twice.
imaging::ImagingControl* MainViewer::loadPageControl(int index) {
  if (index < 0) return nullptr;
  if (index >= int(lPage.size())) lPage.resize(index + 1);
  if (lPage[index]) return lPage[index].data();
  auto* control = new imaging::ImagingControl(picViewPort);
  control->setObjectName(QStringLiteral("lPage"));
  control->setProperty("Index", index);
  control->setImgRaiseErrors(false);
  // The viewport keeps the focus when a page is clicked: page moves go by it.
  control->setFocusProxy(picViewPort);
  // An explicit hide keeps Qt from showing the control along with its parent. showMultipage makes
  // it visible once it has a geometry.
  control->hide();
  QObject::connect(control, &imaging::ImagingControl::Click, guard_.get(),
                   [this, index] { MakePageCurrent(index); });
  connectControl(*control, index);
  lPage[index] = control;
  return control;
}

// Control 0 is never unloaded, so the callers empty it instead. Empty slots at the end are
// dropped: with 3 already gone, unloading 4 as the last one leaves slots 0 to 2.
void MainViewer::unloadPageControl(int index) {
  if (index <= 0 || index >= int(lPage.size()) || !lPage[index]) return;
  imaging::ImagingControl* control = lPage[index].data();
  lPage[index] = nullptr;
  control->hide();
  control->setImgHandle(0);
  // Its index may be another control's from now on.
  QObject::disconnect(control, nullptr, guard_.get(), nullptr);
  // While a handler runs, the control is kept in retired_ and its deletion is not left to the
  // event loop, as that handler may still be using it.
  if (handlersRunning_ > 0)
    retired_.emplace_back(control);
  else
    control->deleteLater();
  while (lPage.size() > 1 && !lPage.back()) lPage.pop_back();
}

void MainViewer::InitViewPort() {
  // The viewport starts one inset above and left of the container and is larger by the same
  // amount, so its right and bottom edges meet the container's. The layouts add the inset back to
  // page positions.
  picViewPort->setGeometry(-kViewPortInset, -kViewPortInset,
                           container_ ? container_->width() + kViewPortInset : kViewPortInset,
                           container_ ? container_->height() + kViewPortInset : kViewPortInset);
  g_nPageGap = kPageGap;
}

void MainViewer::ShowPageStatus(int page, int count) {
  if (n_.setPageStatus)
    n_.setPageStatus(Lanuage::GetText(1206, QStringLiteral("Page")) +
                     QStringLiteral(" %1/%2").arg(page).arg(count));
}

void MainViewer::ShowDocuments(int nViewPortWidth, int nViewPortHeight, bool bResizing) {
  if (!resizedBefore()) return;
  const int vpW = nViewPortWidth;
  const int vpH = nViewPortHeight;
  if (CSb && CSb->Visible(0)) {
    const int large = largeChangeFor(vpW, g_nViewWidth + vpW, CSb->LargeChange(0));
    CSb->SetLargeChange(0, large);
    CSb->SetSmallChange(0, smallChangeFor(large));
  }
  // The pages that come into view are read as one task: a file another
  // program holds is waited for once, not once per page.
  PictureReads reads(*this);
  if (m_bMultiPageView)
    showMultipage(vpW, vpH, bResizing);
  else
    showSingle(vpW, vpH);
  // The viewport's frame is drawn again.
  picViewPort->update();
  placeUnavailable();
  if (reads.held() && !initialising_ && !showingHeld_) {
    // The shown document met a held file after it was shown (a page
    // scrolled into view): no page of it is read any more, and once this
    // layout is over the showing is given up as a new showing would be.
    showingHeld_ = true;
    // The id is taken now because another document may be on show when the timer fires. The flag
    // set before it keeps further layouts from queuing a second call.
    const qint32 id = shownDocument();
    QTimer::singleShot(1, guard_.get(), [this, id] { abandonHeldShowing(id); });
  }
}

void MainViewer::showMultipage(int vpW, int vpH, bool bResizing) {
  if (PageTable.empty()) PageTable.resize(1);
  const int n = int(PageTable.size()) - 1;
  const bool vVisible = CSb && CSb->Visible(1);
  const bool hVisible = CSb && CSb->Visible(0);
  const int vValue = CSb ? CSb->Value(1) : 0;
  const int vMax = CSb ? CSb->Max(1) : 0;
  const int hValue = CSb ? CSb->Value(0) : 0;
  const int hMax = CSb ? CSb->Max(0) : 0;

  // Strip lengths are long long: 32767 pages of 70000 pixels make 2293690000, more than an int
  // holds.
  const long long range = stripRange(g_nViewHeight, n, vpH);
  const long long offset = scrollOffset(vValue, vMax, range, 0);
  if (vVisible) {
    const int large = largeChangeFor(vpH, range + vpH, CSb->LargeChange(1));
    CSb->SetLargeChange(1, large);
    CSb->SetSmallChange(1, smallChangeFor(large));
  }
  g_nHalfView = halfView(vpH, g_nViewHeight);
  const bool down = previousVValue_ < vValue;
  previousVValue_ = vValue;

  long long left = 0;
  for (int step = 0; step < n; ++step) {
    // Scrolling down walks the pages from last to first, else from first to last: of 6 pages, step
    // 0 is page 6 or page 1. An unchanged bar value counts as not down.
    const int i = down ? n - step : step + 1;
    if (i >= int(PageTable.size())) continue;  // the table changed under a pump
    PageRecord& r = PageTable[i];
    const StripPage p = stripPage(i, g_nViewHeight);
    if (pageInView(p, offset, vpH)) {
      // The page across the half-view line becomes current here, before the borders are coloured
      // below, so this same layout already draws it in red.
      if (pageCrossesLine(p, offset, g_nHalfView) && CurrentPageIndex != i) {
        imaging::ImagingControl* own = r.bLoaded ? pageControl(r.nControlIndex) : nullptr;
        imaging::ImagingControl* old =
            CurrentPageIndex >= 1 && CurrentPageIndex < int(PageTable.size())
                ? pageControl(PageTable[CurrentPageIndex].nControlIndex)
                : nullptr;
        if (own && own->ImgHandle() != 0 && old && old->ImgRegionExists()) old->setImgRubberBand(0);
        if (own) own->ImgForceRepaint();
        CurrentPageIndex = i;
        ShowPageStatus(CurrentPageIndex, g_nPageCount);
        if (own) own->ImgFreeRegion();
      }
      if (!r.bLoaded) {
        // Page 1 gets the permanent control 0, page 2 control 1, and so on.
        r.nControlIndex = r.nPage - 1;
        if (imaging::ImagingControl* c = loadPageControl(r.nControlIndex)) {
          InitPageControl(*c, r.nId);
          if (r.Memo) r.Memo->ShowMemo(c);
          // Set whether or not a picture was found, so a page without one is not read again at
          // every layout.
          r.bLoaded = true;
        }
      }
      if (imaging::ImagingControl* c = pageControl(r.nControlIndex)) {
        // Drawing is off while the control is moved and recoloured; the forced repaint at the end
        // shows the result. After the loop only the current page gets it switched on again.
        c->setImgRepaint(false);
        const long long top = pageControlTop(p, vVisible, offset, range);
        left = pageControlLeft(hVisible, hValue, hMax, vpW, g_nViewWidth, left);
        c->setGeometry(clampTo(left + kViewPortInset, -1000000, 1000000),
                       clampTo(top + kViewPortInset, -100000000, 100000000),
                       clampTo(g_nViewWidth, 0, 1000000), clampTo(g_nViewHeight, 0, 1000000));
        if (r.nPage == CurrentPageIndex) {
          c->setImgBorderColour(kRed);
        } else {
          c->setImgBorderColour(kBlack);
          if (c->ImgHandle() != 0 && c->ImgRegionExists()) c->setImgRegionEnable(0);
        }
        c->setVisible(m_bViewerVisible);
        r.bVisible = true;
        c->ImgForceRepaint();
      }
    } else if (r.bLoaded) {
      imaging::ImagingControl* c = pageControl(r.nControlIndex);
      if (g_bCacheEnabled) {
        if (c) {
          c->hide();
          r.bVisible = false;
        }
        // With the cache on, a page out of view is only hidden, until beyondCache finds it too far
        // from the current page. Control 0 is exempt.
        if (beyondCache(r.nPage, CurrentPageIndex, g_nCacheSize, down) && r.nControlIndex > 0 &&
            c) {
          if (r.Memo) r.Memo->HideMemo();
          unloadPageControl(r.nControlIndex);
          r.bLoaded = false;
        }
      } else {
        if (r.Memo) r.Memo->HideMemo();
        if (c) c->hide();
        r.bVisible = false;
        // Without the cache, control 0 loses its image but stays. The others are unloaded, except
        // during a resize, when they stay loaded so that a page coming back needs no new read.
        if (r.nControlIndex == 0) {
          if (c) c->setImgHandle(0);
          r.bLoaded = false;
        } else if (!bResizing) {
          unloadPageControl(r.nControlIndex);
          r.bLoaded = false;
        }
      }
    }
    if (r.Memo) r.Memo->RepositionMemo();
  }
  if (CurrentPageIndex >= 1 && CurrentPageIndex < int(PageTable.size()))
    if (imaging::ImagingControl* c = pageControl(PageTable[CurrentPageIndex].nControlIndex))
      c->setImgRepaint(true);
}

void MainViewer::showSingle(int vpW, int vpH) {
  const bool vVisible = CSb && CSb->Visible(1);
  const bool hVisible = CSb && CSb->Visible(0);
  if (vVisible) {
    const int large = largeChangeFor(vpH, g_nViewHeight + vpH, CSb->LargeChange(1));
    CSb->SetLargeChange(1, large);
    CSb->SetSmallChange(1, smallChangeFor(large));
  }
  // The present position goes in without the inset, which setGeometry adds again. Otherwise a
  // position handed back unchanged would creep by one inset at every layout.
  const long long top = singleTop(vVisible, CSb ? CSb->Value(1) : 0, CSb ? CSb->Max(1) : 0, vpH,
                                  g_nViewHeight, lMain->y() - kViewPortInset);
  const long long width = g_nViewWidth;
  const long long left =
      singleLeft(hVisible, CSb ? CSb->Value(0) : 0, CSb ? CSb->Max(0) : 0, vpW, width,
                 lMain->x() - kViewPortInset);
  lMain->setGeometry(clampTo(left + kViewPortInset, -1000000, 1000000),
                     clampTo(top + kViewPortInset, -1000000, 1000000),
                     clampTo(width, 0, 1000000), clampTo(g_nViewHeight, 0, 1000000));
  if (m_oMemo) m_oMemo->RepositionMemo();
}

void MainViewer::CSb_Change(int eBar) {
  (void)eBar;
  // Pending events run before the viewport's size is read, so a resize among them counts in this
  // layout.
  if (!m_bMultiPageView) QCoreApplication::processEvents();
  ShowDocuments(picViewPort->width(), picViewPort->height(), false);
}

// Index is that of a control, not a page number. The focus is taken even when the page is already
// current, because the move commands go by it.
void MainViewer::MakePageCurrent(int Index) {
  picViewPort->setFocus(Qt::MouseFocusReason);
  const bool currentValid = CurrentPageIndex >= 1 && CurrentPageIndex < int(PageTable.size());
  if (currentValid && PageTable[CurrentPageIndex].nControlIndex == Index) return;
  const int page = PageIndexOfControl(Index);
  if (page < 1) return;  // no page shows that control: the current page stays
  if (currentValid)
    if (imaging::ImagingControl* old = pageControl(PageTable[CurrentPageIndex].nControlIndex)) {
      old->setImgBorderColour(kBlack);
      old->ImgForceRepaint();
    }
  if (imaging::ImagingControl* c = pageControl(Index)) {
    c->setImgBorderColour(kRed);
    c->ImgForceRepaint();
  }
  CurrentPageIndex = page;
  ShowPageStatus(CurrentPageIndex, g_nPageCount);
}

void MainViewer::JumpToPage(long long nPage) {
  if (!CSb || nPage <= 0 || nPage > g_nPageCount) return;
  const int page = int(nPage);
  // The bar moves first: its change lays out the strip, which loads the target page and sets its
  // control index. MakePageCurrent then settles the current page, even where the layout chose a
  // neighbour at the half-view line.
  CSb->SetValue(1, jumpValue(page, g_nViewHeight, g_nPageCount, picViewPort->height(), CSb->Max(1),
                             CSb->Value(1)));
  if (page < int(PageTable.size())) MakePageCurrent(PageTable[page].nControlIndex);
}

}  // namespace viewer
