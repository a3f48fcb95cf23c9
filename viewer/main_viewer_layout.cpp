// The viewer's layout: the pages laid out at the zoom in force.

#include <QPointer>
#include <QWidget>
#include <algorithm>

#include "platform/imaging/imaging_control.h"
#include "viewer/main_viewer.h"
#include "viewer/viewer_math.h"
#include "viewer/viewer_zoom.h"

namespace viewer {

// Lays the pages out again whenever the zoom or the space for them changes. UpdateViewerLayout
// collects the present sizes, has zoom_ work out the view, the viewport and the scroll bars from
// them, applies the result and then lets ShowDocuments place the pages. In the other direction,
// the zoom code reaches the viewer through the hooks filled in here; they capture this, so they
// must not be called once the viewer is gone.
ViewerZoomHooks MainViewer::zoomHooks() {
  ViewerZoomHooks h;
  h.fitPageButton = n_.fitPageButton;
  h.fitWidthButton = n_.fitWidthButton;
  h.databaseOpen = [this] { return database() != nullptr; };
  h.layOut = [this] { UpdateViewerLayout(); };
  h.layOutKeepingPage = [this] { layOutKeepingPage(); };
  h.focusPage = [this] {
    if (lMain->isHidden() || !lMain->isVisible()) return false;
    lMain->setFocus(Qt::OtherFocusReason);
    return true;
  };
  return h;
}

void MainViewer::layOutKeepingPage() {
  // Read before the layout, which may make another page current. The jump comes after it, because
  // it needs the new view height and the bar's new range.
  const int page = CurrentPageIndex;
  UpdateViewerLayout();
  // The page that was current stays at the top.
  if (CSb && m_bMultiPageView && page >= 1)
    CSb->SetValue(1, jumpValue(page, g_nViewHeight, g_nPageCount, picViewPort->height(),
                               CSb->Max(1), CSb->Value(1)));
}

void MainViewer::UpdateViewerLayout() {
  // Resizing the viewport or switching the bars can lead back here; such a nested call returns at
  // once.
  if (inLayout_) return;
  inLayout_ = true;
  const double oldZoom = zoom_->g_sngZoom;
  lMain->setImgSizeMode(imaging::kSizeStretch);

  ZoomLayoutIn in;
  in.oldViewWidth = g_nViewWidth;
  in.oldViewHeight = g_nViewHeight;
  in.docWidth = g_nDocWidth;
  in.docHeight = g_nDocHeight;
  in.pageCount = g_nPageCount;
  in.containerWidth = container_ ? container_->width() : 0;
  in.containerHeight = container_ ? container_->height() : 0;
  in.viewPortWidth = picViewPort->width();
  in.vScrollWidth = CSb ? CSb->VScrollWidth() : 0;
  in.hScrollHeight = CSb ? CSb->HScrollHeight() : 0;
  const ZoomLayout out = zoom_->Layout(in);

  g_nViewWidth = out.viewWidth;
  g_nViewHeight = out.viewHeight;
  // A container smaller than its scroll bars can give a negative size, which is taken as 0.
  picViewPort->resize(std::max(0, out.viewPortWidth), std::max(0, out.viewPortHeight));
  if (CSb) {
    CSb->SetVisible(0, out.hBar > 0);
    CSb->SetVisible(1, out.vBar > 0);
  }
  lMain->setImgSizeMode(imaging::kSizeStretch);

  // A viewport under a hidden or missing container counts as shown, so that it is not left hidden
  // when this ends.
  const bool wasShown = !picViewPort->isHidden() || !container_ || container_->isHidden();
  // The viewport is hidden across a zoom change; the focus it or one of its
  // pages had goes back there, or the next key would reach whatever Qt
  // handed the focus to meanwhile (the zoom box).
  QPointer<QWidget> hadFocus;
  if (picViewPort->isEnabled() && wasShown) {
    QWidget* active = picViewPort->window()->focusWidget();
    if (active && (active == picViewPort || picViewPort->isAncestorOf(active))) hadFocus = active;
  }
  if (zoom_->g_sngZoom != oldZoom) picViewPort->hide();

  ShowDocuments(picViewPort->width(), picViewPort->height(), true);
  setState();

  picViewPort->setVisible(wasShown);
  if (hadFocus) {
    // hadFocus turns null if ShowDocuments deleted that widget, and then the focus is left alone.
    // If the widget still exists but is hidden or disabled, the viewport takes the focus in its
    // place.
    QWidget* target = hadFocus->isVisibleTo(picViewPort->window()) && hadFocus->isEnabled()
                          ? hadFocus.data()
                          : picViewPort;
    target->setFocus(Qt::OtherFocusReason);
  }
  zoom_->ShowZoom();
  inLayout_ = false;
}

void MainViewer::ResetZoomIfEmpty() {
  if (resizedBefore() && lMain->ImgHandle() == 0) lMain->setImgZoom(100);
}

void MainViewer::RefreshMainImage() {
  lMain->setImgRepaint(true);
  if (lMain->ImgSizeMode() != imaging::kSizeFit) lMain->setImgZoom(lMain->ImgZoom());
}

}  // namespace viewer
