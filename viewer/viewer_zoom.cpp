/*
 * Turns typing, menu choices and numbered commands into a percentage or a fit mode, then asks for
 * a new layout through the hooks. The setting has no field of its own: it is the text of the box
 * together with the checked state of two buttons lent by the owner, so both must be up to date
 * before a layout is requested. Layout then reads them back, computes the zoom and keeps it in
 * g_sngZoom. The box follows that result only when ShowZoom is called.
 */
#include "viewer/viewer_zoom.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <algorithm>

#include "foundations/lanuage.h"

namespace viewer {

// Focus and key events of the zoom box.
class ZoomBoxFilter : public QObject {
 public:
  ZoomBoxFilter(ViewerZoom& zoom, QObject* parent) : QObject(parent), zoom_(zoom) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    try {
      switch (event->type()) {
        case QEvent::FocusIn:
          // After Qt's own focus handling, which places the caret.
          QMetaObject::invokeMethod(
              zoom_.cmbZoom,
              [box = QPointer<QLineEdit>(zoom_.cmbZoom)] {
                if (box) box->selectAll();
              },
              Qt::QueuedConnection);
          break;
        case QEvent::FocusOut:
          zoom_.cmbZoomLostFocus();
          break;
        case QEvent::KeyPress: {
          const int key = static_cast<QKeyEvent*>(event)->key();
          if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            zoom_.cmbZoomEnter();
            // The key ends here, so the line edit never sees Enter and does not emit
            // returnPressed.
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
    // Everything but Enter goes on to the box; focus changes are only observed on the way.
    return QObject::eventFilter(watched, event);
  }

 private:
  ViewerZoom& zoom_;
};

ViewerZoom::ViewerZoom(QWidget* parent, ViewerZoomHooks hooks)
    : h_(std::move(hooks)), guard_(std::make_unique<QObject>()) {
  cmbZoom = new QLineEdit(parent);
  cmbZoom->setObjectName(QStringLiteral("cmbZoom"));
  cmbZoom->setFrame(false);
  cmbZoom->setText(QStringLiteral("100 %"));
  cmbZoom->hide();

  ToolbarDropDown = new QToolButton(parent);
  ToolbarDropDown->setObjectName(QStringLiteral("ToolbarDropDown"));
  ToolbarDropDown->setCheckable(true);
  ToolbarDropDown->hide();

  miZoomMain = new QMenu(parent);
  miZoomMain->setObjectName(QStringLiteral("miZoomMain"));
  static const int tags[] = {500, 400, 300, 200, 100, 50, 25, 10};
  // Items count from 1, so miZoom[0] stays null. Items 1 to 8 carry their percentage as data, item
  // 9 is the separator without data, and 10 and 11 carry -1 and -2, which
  // ToolbarDropDown_ButtonClick compares with the current setting.
  for (int i = 1; i <= 11; ++i) {
    QAction* item = nullptr;
    if (i <= 8) {
      item = miZoomMain->addAction(QStringLiteral("%1 %").arg(tags[i - 1]));
      item->setData(tags[i - 1]);
    } else if (i == 9) {
      item = miZoomMain->addSeparator();
    } else if (i == 10) {
      item = miZoomMain->addAction(Lanuage::GetText(157, QStringLiteral("Fit in Window")));
      item->setData(-1);
    } else {
      item = miZoomMain->addAction(Lanuage::GetText(158, QStringLiteral("Fit Width")));
      item->setData(-2);
    }
    item->setObjectName(QStringLiteral("miZoom%1").arg(i));
    if (i != 9) {
      item->setCheckable(true);
      QObject::connect(item, &QAction::triggered, guard_.get(), [this, i] { miZoom_Click(i); });
    }
    miZoom[i] = item;
  }

  auto* filter = new ZoomBoxFilter(*this, cmbZoom);
  zoomBoxFilter_ = filter;
  cmbZoom->installEventFilter(filter);
  // textEdited is not emitted by setText, so a percentage written by the program leaves the fit
  // buttons alone.
  QObject::connect(cmbZoom, &QLineEdit::textEdited, guard_.get(), [this] { cmbZoomEdited(); });
  QObject::connect(ToolbarDropDown, &QToolButton::clicked, guard_.get(),
                   [this] { ToolbarDropDown_ButtonClick(); });
}

ViewerZoom::~ViewerZoom() {
  // The filter holds a reference to this object and must go first. If the box was destroyed
  // earlier, it took the filter along as its child and the QPointer is null, which delete accepts.
  delete zoomBoxFilter_.data();
  guard_.reset();
}

bool ViewerZoom::databaseOpen() const { return h_.databaseOpen && h_.databaseOpen(); }

void ViewerZoom::layOut() {
  if (h_.layOut) h_.layOut();
}

bool ViewerZoom::fitPagePressed() const {
  return h_.fitPageButton && h_.fitPageButton->isChecked();
}
bool ViewerZoom::fitWidthPressed() const {
  return h_.fitWidthButton && h_.fitWidthButton->isChecked();
}
// setChecked emits toggled but not clicked, so a handler of the buttons' clicked signal does not
// run from here. An absent button is skipped and counts as not pressed.
void ViewerZoom::setFitButtons(bool fitPage, bool fitWidth) {
  if (h_.fitPageButton) h_.fitPageButton->setChecked(fitPage);
  if (h_.fitWidthButton) h_.fitWidthButton->setChecked(fitWidth);
}

ZoomLayout ViewerZoom::Layout(ZoomLayoutIn in) {
  m_nZoomMode = zoomModeFrom(fitPagePressed(), fitWidthPressed());
  in.mode = m_nZoomMode;
  // The box is read only in percent mode, because GetZoomPercent overwrites text it cannot read; a
  // fit leaves the box as it is.
  in.percent = m_nZoomMode == kPercent ? GetZoomPercent() : 100;
  in.oldZoom = g_sngZoom;
  const ZoomLayout out = computeZoomLayout(in);
  g_sngZoom = out.zoom;
  return out;
}

void ViewerZoom::ShowZoom() { cmbZoom->setText(zoomText(g_sngZoom)); }

// Reading can change the box: with "junk" in it, the text becomes "100 %" and 100 is returned.
int ViewerZoom::GetZoomPercent() {
  const std::optional<int> percent = zoomPercentFromText(cmbZoom->text());
  if (percent) return *percent;
  cmbZoom->setText(QStringLiteral("100 %"));
  return 100;
}

void ViewerZoom::cmbZoomEdited() {
  // Only the user's typing: the window is shown and the box has the focus.
  QWidget* window = cmbZoom->window();
  if (window && window->isVisible() && window->focusWidget() == cmbZoom)
    setFitButtons(false, false);
}

void ViewerZoom::cmbZoomEnter() {
  setFitButtons(false, false);
  // The box's focus-out applies the zoom once the page has the focus.
  if (h_.focusPage && h_.focusPage()) {
    // If the focus did move, the filter's FocusOut has already asked for the layout; this check
    // avoids a second one and covers a box that kept the focus.
    if (cmbZoom->hasFocus()) cmbZoomLostFocus();
  } else {
    cmbZoomLostFocus();
  }
}

void ViewerZoom::cmbZoomLostFocus() {
  // Puts the caret at the end and drops the selection made on focus-in.
  cmbZoom->end(false);
  layOut();
}

void ViewerZoom::ToolbarDropDown_ButtonClick() {
  // The button is checkable, so a click toggles it; only the click that checks it opens the menu.
  if (!ToolbarDropDown->isChecked()) return;
  // One number stands for the whole setting: -1, -2 or the percentage. With 50 % item 6 gets the
  // mark; with 150 % no item does.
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

void ViewerZoom::miZoom_Click(int Index) {
  if (Index == 10) {
    setFitButtons(true, false);
    ZoomAction(32, databaseOpen());
  } else if (Index == 11) {
    setFitButtons(false, true);
    ZoomAction(33, databaseOpen());
  } else if (Index >= 1 && Index <= 8) {
    // The fits are released even without a database, but the box and the layout then stay as they
    // are.
    setFitButtons(false, false);
    if (databaseOpen()) {
      cmbZoom->setText(QStringLiteral("%1 %").arg(miZoom[Index]->data().toInt()));
      layOut();
    }
  }
}

// Commands 30 and 31 step from the percentage in the box, not from g_sngZoom, and stop at the
// limits: 498 + 5 gives 500, 12 - 5 gives 10. Commands 32 and 33 expect their own button to be set
// already; they release the other one and lay out only if theirs is pressed.
void ViewerZoom::ZoomAction(int actionId, bool databaseOpen) {
  switch (actionId) {
    case 30:
    case 31: {
      setFitButtons(false, false);
      if (!databaseOpen) return;
      const int percent = GetZoomPercent();
      const int zoom =
          actionId == 30 ? std::min(percent + 5, kMaxZoom) : std::max(percent - 5, kMinZoom);
      cmbZoom->setText(QStringLiteral("%1 %").arg(zoom));
      layOut();
      return;
    }
    case 32:
      if (h_.fitWidthButton) h_.fitWidthButton->setChecked(false);
      if (fitPagePressed() && databaseOpen) layOut();
      return;
    case 33:
      if (h_.fitPageButton) h_.fitPageButton->setChecked(false);
      if (!fitWidthPressed() || !databaseOpen) return;
      if (h_.layOutKeepingPage)
        h_.layOutKeepingPage();
      else
        layOut();
      return;
    default:
      return;
  }
}

}  // namespace viewer
