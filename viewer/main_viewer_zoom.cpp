// Zoom modes, the zoom box and menu, and the viewer's layout.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include "platform/imaging/imaging_control.h"
#include "viewer/main_viewer.h"
#include "viewer/viewer_math.h"

namespace viewer {

// Focus and key events of the zoom box.
class ZoomBoxFilter : public QObject {
 public:
  ZoomBoxFilter(MainViewer& viewer, QObject* parent) : QObject(parent), viewer_(viewer) {}

 protected:
  // Only Enter and Return are consumed here. Every other event goes on to the base filter, so the
  // line edit still does its own focus and key handling.
  bool eventFilter(QObject* watched, QEvent* event) override {
    try {
      switch (event->type()) {
        case QEvent::FocusIn:
          // After Qt's own focus handling, which places the caret.
          QMetaObject::invokeMethod(
              viewer_.cmbZoom,
              [box = QPointer<QLineEdit>(viewer_.cmbZoom)] {
                // The queued call runs from the event loop later on, and the QPointer reads as
                // null if the box has been destroyed by then.
                if (box) box->selectAll();
              },
              Qt::QueuedConnection);
          break;
        case QEvent::FocusOut:
          viewer_.cmbZoomLostFocus();
          break;
        case QEvent::KeyPress: {
          const int key = static_cast<QKeyEvent*>(event)->key();
          if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            viewer_.cmbZoomEnter();
            // Returning true keeps the key from the line edit, so its own Return handling does not
            // run as well.
            return true;
          }
          break;
        }
        default:
          break;
      }
    } catch (...) {
      // Nothing may leave an event handler.
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  MainViewer& viewer_;
};

// The filter is a child of the box and is destroyed with it. The two connections use guard_ as
// their context object, so they end when guard_ is destroyed and the lambdas cannot run on a dead
// viewer.
void MainViewer::installZoomBoxHandlers() {
  auto* filter = new ZoomBoxFilter(*this, cmbZoom);
  zoomBoxFilter_ = filter;
  cmbZoom->installEventFilter(filter);
  // textEdited comes from the user's edits and not from setText, so the text written by a layout
  // does not release the fit buttons.
  QObject::connect(cmbZoom, &QLineEdit::textEdited, guard_.get(), [this] { cmbZoomEdited(); });
  QObject::connect(ToolbarDropDown, &QToolButton::clicked, guard_.get(),
                   [this] { ToolbarDropDown_ButtonClick(); });
}

bool MainViewer::fitPagePressed() const {
  return n_.fitPageButton && n_.fitPageButton->isChecked();
}
bool MainViewer::fitWidthPressed() const {
  return n_.fitWidthButton && n_.fitWidthButton->isChecked();
}
// Changes the buttons only. UpdateViewerLayout takes its mode from them, so callers set them
// before they ask for a layout.
void MainViewer::setFitButtons(bool fitPage, bool fitWidth) {
  if (n_.fitPageButton) n_.fitPageButton->setChecked(fitPage);
  if (n_.fitWidthButton) n_.fitWidthButton->setChecked(fitWidth);
}

// Collects the buttons, the box and the present sizes into ZoomLayoutIn, lets computeZoomLayout
// work out the result, then applies it to the viewport, the scroll bars, the pages and the box.
void MainViewer::UpdateViewerLayout() {
  // Resizing, hiding and focus changes below can lead back here. Such a nested call is dropped,
  // not queued.
  if (inLayout_) return;
  inLayout_ = true;
  const double oldZoom = g_sngZoom;
  m_nZoomMode = zoomModeFrom(fitPagePressed(), fitWidthPressed());
  lMain->setImgSizeMode(imaging::kSizeStretch);

  ZoomLayoutIn in;
  in.mode = m_nZoomMode;
  // The box is read in percent mode only, because GetZoomPercent may overwrite its text.
  in.percent = m_nZoomMode == kPercent ? GetZoomPercent() : 100;
  in.oldZoom = g_sngZoom;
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
  const ZoomLayout out = computeZoomLayout(in);

  g_sngZoom = out.zoom;
  g_nViewWidth = out.viewWidth;
  g_nViewHeight = out.viewHeight;
  picViewPort->resize(std::max(0, out.viewPortWidth), std::max(0, out.viewPortHeight));
  if (CSb) {
    // Bar 0 is the horizontal one, bar 1 the vertical one.
    CSb->SetVisible(0, out.hBar > 0);
    CSb->SetVisible(1, out.vBar > 0);
  }
  lMain->setImgSizeMode(imaging::kSizeStretch);

  // The viewport also counts as shown when there is no container or the container is hidden, so it
  // is made visible again below in those cases.
  const bool wasShown = !picViewPort->isHidden() || !container_ || container_->isHidden();
  bool hadFocus = false;
  if (picViewPort->isEnabled() && wasShown) {
    // Noted before the hide, because Qt takes the focus away from a widget that is hidden. It is
    // given back after the pages are laid out.
    QWidget* active = picViewPort->window()->focusWidget();
    hadFocus = active && active == picViewPort;
  }
  if (g_sngZoom != oldZoom) picViewPort->hide();

  ShowDocuments(picViewPort->width(), picViewPort->height(), true);
  setState();

  picViewPort->setVisible(wasShown);
  if (hadFocus) picViewPort->setFocus(Qt::OtherFocusReason);
  // In the fit modes this replaces the old text with the computed zoom.
  cmbZoom->setText(zoomText(g_sngZoom));
  inLayout_ = false;
}

// Text that gives no percentage is not just read as 100: the box itself is rewritten to "100 %".
int MainViewer::GetZoomPercent() {
  const std::optional<int> percent = zoomPercentFromText(cmbZoom->text());
  if (percent) return *percent;
  cmbZoom->setText(QStringLiteral("100 %"));
  return 100;
}

void MainViewer::ResetZoomIfEmpty() {
  if (resizedBefore() && lMain->ImgHandle() == 0) lMain->setImgZoom(100);
}

void MainViewer::RefreshMainImage() {
  lMain->setImgRepaint(true);
  // Assigns the zoom its own present value, except in fit size mode, where it is left alone.
  if (lMain->ImgSizeMode() != imaging::kSizeFit) lMain->setImgZoom(lMain->ImgZoom());
}

void MainViewer::cmbZoomEdited() {
  // Only the user's typing: the window is shown and the box has the focus.
  QWidget* window = cmbZoom->window();
  if (window && window->isVisible() && window->focusWidget() == cmbZoom)
    setFitButtons(false, false);
}

void MainViewer::cmbZoomEnter() {
  // Released first, so that the layout takes the typed percentage and not a fit mode.
  setFitButtons(false, false);
  if (!lMain->isHidden() && lMain->isVisible()) {
    lMain->setFocus(Qt::OtherFocusReason);  // its focus-out applies the zoom
    // If the focus did not move, no focus-out has come and the zoom is applied directly.
    if (cmbZoom->hasFocus()) cmbZoomLostFocus();
  } else {
    cmbZoomLostFocus();
  }
}

void MainViewer::cmbZoomLostFocus() {
  // Moves the caret to the end and drops the selection.
  cmbZoom->end(false);
  UpdateViewerLayout();
}

void MainViewer::ToolbarDropDown_ButtonClick() {
  // A click that unchecks the button opens nothing.
  if (!ToolbarDropDown->isChecked()) return;
  // -1 and -2 are compared with the items' data in the same way as a percentage: "150 %" in the
  // box ticks the item whose data is 150, and a value that no item has leaves them all unticked.
  const int setting = fitPagePressed() ? -1 : fitWidthPressed() ? -2 : GetZoomPercent();
  for (int i = 1; i <= 11; ++i) {
    QAction* item = miZoom[i];
    bool numeric = false;
    const int tag = item ? item->data().toInt(&numeric) : 0;
    if (!item || !item->data().isValid() || !numeric) continue;
    item->setChecked(tag == setting);
  }
  // Just below the left end of the box.
  const QPoint below = cmbZoom->mapToGlobal(QPoint(1, cmbZoom->height() + 3));
  // popup returns at once, so the button is released while the menu is still open.
  miZoomMain->popup(below);
  ToolbarDropDown->setChecked(false);
}

// Items 1 to 8 carry a percentage in their data, 10 is fit page and 11 fit width. Any other index
// does nothing.
void MainViewer::miZoom_Click(int Index) {
  if (Index == 10) {
    setFitButtons(true, false);
    ZoomAction(32, database() != nullptr);
  } else if (Index == 11) {
    setFitButtons(false, true);
    ZoomAction(33, database() != nullptr);
  } else if (Index >= 1 && Index <= 8) {
    setFitButtons(false, false);
    if (database()) {
      cmbZoom->setText(QStringLiteral("%1 %").arg(miZoom[Index]->data().toInt()));
      UpdateViewerLayout();
    }
  }
}

// 30 and 31 step the zoom up and down, 32 is fit page and 33 fit width. The buttons change even
// when no database is open; the layout does not run then.
void MainViewer::ZoomAction(int actionId, bool databaseOpen) {
  switch (actionId) {
    case 30:
    case 31: {
      setFitButtons(false, false);
      if (!databaseOpen) return;
      const int percent = GetZoomPercent();
      // Steps are not rounded to multiples of five: from 98 the result is 103 or 93, held within
      // kMinZoom and kMaxZoom.
      const int zoom =
          actionId == 30 ? std::min(percent + 5, kMaxZoom) : std::max(percent - 5, kMinZoom);
      cmbZoom->setText(QStringLiteral("%1 %").arg(zoom));
      UpdateViewerLayout();
      return;
    }
    case 32:
      if (n_.fitWidthButton) n_.fitWidthButton->setChecked(false);
      // The fit page button must already be checked by the caller or by the click. If it is not,
      // no layout follows.
      if (fitPagePressed() && databaseOpen) UpdateViewerLayout();
      return;
    case 33: {
      if (n_.fitPageButton) n_.fitPageButton->setChecked(false);
      if (!fitWidthPressed() || !databaseOpen) return;
      // Read before the layout, so the jump goes to the page that was current when the command
      // came.
      const int page = CurrentPageIndex;
      UpdateViewerLayout();
      // The page that was current stays at the top.
      if (CSb && m_bMultiPageView && page >= 1)
        CSb->SetValue(1, jumpValue(page, g_nViewHeight, g_nPageCount, picViewPort->height(),
                                   CSb->Max(1), CSb->Value(1)));
      return;
    }
    default:
      return;
  }
}

}  // namespace viewer
