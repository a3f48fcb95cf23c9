/*
 * Puts two scroll bars on the edges of a container and keeps them there when it is resized or a
 * bar is shown or hidden. Create comes first: until then the getters return 0 or false and the
 * setters do nothing. When a bar's value changes, by the user, the wheel or a setter, Change goes
 * out with the bar's number.
 */
#include "viewer/simple_scroll_bars.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace viewer {

SimpleScrollBars::~SimpleScrollBars() {
  if (container_) container_->removeEventFilter(this);
  // The container owns the bars as their parent and may have deleted them already; the QPointer is
  // then null and the delete does nothing.
  for (auto& bar : bars_) delete bar.data();
}

bool SimpleScrollBars::Create(QWidget* window) {
  // A second call is refused while the first container lives, so the bars are not made twice.
  if (!window || container_) return false;
  container_ = window;
  for (int bar = 0; bar < 2; ++bar) {
    auto* sb = new QScrollBar(bar == 0 ? Qt::Horizontal : Qt::Vertical, window);
    sb->setObjectName(bar == 0 ? QStringLiteral("CSbHorizontal") : QStringLiteral("CSbVertical"));
    sb->setRange(0, 0);
    sb->hide();
    // Qt sends valueChanged only for a real change, so setting the present value again reports
    // nothing.
    connect(sb, &QScrollBar::valueChanged, this, [this, bar](int) { emit Change(bar); });
    bars_[bar] = sb;
  }
  window->installEventFilter(this);
  place();
  return true;
}

// isHidden rather than isVisible: a bar switched on inside a window not yet shown must count, or
// place would give it no room.
bool SimpleScrollBars::Visible(int bar) const { return sb(bar) && !sb(bar)->isHidden(); }
void SimpleScrollBars::SetVisible(int bar, bool visible) {
  if (!sb(bar)) return;
  sb(bar)->setVisible(visible);
  place();
}
int SimpleScrollBars::Max(int bar) const { return sb(bar) ? sb(bar)->maximum() : 0; }
void SimpleScrollBars::SetMax(int bar, int value) {
  // A value past the new maximum moves down to it and reports the move.
  if (sb(bar)) sb(bar)->setMaximum(std::max(0, value));
}
int SimpleScrollBars::Value(int bar) const { return sb(bar) ? sb(bar)->value() : 0; }
void SimpleScrollBars::SetValue(int bar, int value) {
  if (sb(bar)) sb(bar)->setValue(std::clamp(value, 0, sb(bar)->maximum()));
}
int SimpleScrollBars::LargeChange(int bar) const { return sb(bar) ? sb(bar)->pageStep() : 0; }
void SimpleScrollBars::SetLargeChange(int bar, int change) {
  if (sb(bar)) sb(bar)->setPageStep(std::max(1, change));
}
int SimpleScrollBars::SmallChange(int bar) const { return sb(bar) ? sb(bar)->singleStep() : 0; }
void SimpleScrollBars::SetSmallChange(int bar, int change) {
  if (sb(bar)) sb(bar)->setSingleStep(std::max(1, change));
}
// The size hint is used because place gives a hidden bar a width of 0.
int SimpleScrollBars::VScrollWidth() const { return sb(1) ? sb(1)->sizeHint().width() : 0; }
int SimpleScrollBars::HScrollHeight() const { return sb(0) ? sb(0)->sizeHint().height() : 0; }

bool SimpleScrollBars::eventFilter(QObject* watched, QEvent* event) {
  if (watched == container_) {
    if (event->type() == QEvent::Resize) place();
    if (event->type() == QEvent::Wheel && Visible(1)) {
      const int notches = static_cast<QWheelEvent*>(event)->angleDelta().y() / 120;
      if (notches != 0) {
        const int lines = QApplication::wheelScrollLines();
        const int step = lines < 0 ? LargeChange(1) : SmallChange(1) * lines;
        // Turning the wheel down gives negative notches, so the subtraction moves the value up:
        // with SmallChange 10 and 3 lines, one notch down takes 50 to 80. SetValue stops it at the
        // ends.
        SetValue(1, Value(1) - notches * step);
      }
      // The container itself does not get the wheel event while the vertical bar is shown.
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void SimpleScrollBars::place() {
  if (!container_) return;
  const int w = container_->width();
  const int h = container_->height();
  // A hidden bar takes no room, so the other one runs into the corner. With both shown, 16 pixels
  // thick, in 300 x 200, the horizontal bar is 284 wide at y 184 and the vertical one 184 high at
  // x 284.
  const int vw = Visible(1) ? VScrollWidth() : 0;
  const int hh = Visible(0) ? HScrollHeight() : 0;
  if (sb(0)) sb(0)->setGeometry(0, h - hh, w - vw, hh);
  if (sb(1)) sb(1)->setGeometry(w - vw, 0, vw, h - hh);
  // Child widgets added to the container after the bars would otherwise cover them.
  for (auto& bar : bars_)
    if (bar) bar->raise();
}

}  // namespace viewer

#include "viewer/scroll_bars_over.h"

namespace viewer {

std::unique_ptr<ViewerScrollBars> makeSimpleScrollBars(QWidget* container) {
  auto bars = std::make_unique<SimpleScrollBars>();
  bars->Create(container);
  return std::make_unique<ScrollBarsOver<SimpleScrollBars>>(std::move(bars));
}

}  // namespace viewer
