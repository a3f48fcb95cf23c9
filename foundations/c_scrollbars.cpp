/*
 * Drives two QScrollBars, which hold range, position and page, by one set of scroll rules.
 * Messages arrive in WindowProc and the bars' own actions in onAction; both lead to request, while
 * wheel turns reach wheel from a message or from eventFilter. Moves then go through SetValue, and
 * report compares the position with lastReported_ before it emits a signal. Create puts the bars
 * into a window and filters its events; Destroy undoes both and keeps the bars for the next
 * Create.
 */
#include "foundations/c_scrollbars.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

CScrollbars::CScrollbars(QObject* parent) : QObject(parent) {
  wheelLines_ = QApplication::wheelScrollLines();
  Bar(0);
  Bar(1);
}

CScrollbars::~CScrollbars() {
  Destroy();
  // Destroy has taken the bars out of the window, so no parent deletes them; a bar that died with
  // its window is null here.
  for (auto& b : bars_) delete b.data();
}

QScrollBar* CScrollbars::Bar(int bar) const {
  const int i = index(bar);
  if (!bars_[i]) {
    // A window that went away took its bars with it; start afresh.
    auto* self = const_cast<CScrollbars*>(this);
    auto* sb = new QScrollBar(i == 0 ? Qt::Horizontal : Qt::Vertical, window_.data());
    sb->setObjectName(i == 0 ? QStringLiteral("hScroll") : QStringLiteral("vScroll"));
    sb->setRange(0, 0);
    sb->setSingleStep(smallChange_[i]);
    sb->setVisible(false);
    sb->setEnabled(true);
    sb->installEventFilter(self);
    connect(sb, &QAbstractSlider::actionTriggered, self,
            [self, i](int action) { self->onAction(i, action); });
    // The release itself moves nothing: the second request announces a position not yet reported.
    connect(sb, &QAbstractSlider::sliderReleased, self, [self, i] {
      self->request(i, SB_THUMBPOSITION);
      self->request(i, SB_ENDSCROLL);
    });
    bars_[i] = sb;
  }
  return bars_[i];
}

bool CScrollbars::Create(QWidget* window) {
  if (!window) return false;
  Destroy();
  // Set before the loop, because Bar gives window_ as the parent to a bar it has to make.
  window_ = window;
  for (int i = 0; i < 2; ++i) {
    QScrollBar* sb = Bar(i);
    sb->setParent(window);
    // setParent hides a widget, so the visibility is set after it.
    sb->setVisible(visible_[i]);
  }
  window->installEventFilter(this);
  placeBars();
  return true;
}

// Bars without a parent outlive the window, so their ranges and positions can still be read while
// detached.
void CScrollbars::Destroy() {
  if (!window_) return;
  window_->removeEventFilter(this);
  for (auto& b : bars_) {
    if (b) {
      b->hide();
      b->setParent(nullptr);
    }
  }
  window_.clear();
}

void CScrollbars::placeBars() {
  if (!window_) return;
  const int extent = VScrollWidth();
  const QRect r = window_->rect();
  // isVisibleTo also answers for a window not yet shown. A visible bar shortens the other so that
  // the corner stays free: in a window of 300 x 200 with an extent of 16 and both visible, the
  // horizontal bar is 284 wide at y 184 and the vertical one 184 high at x 284.
  const bool h = Bar(0)->isVisibleTo(window_), v = Bar(1)->isVisibleTo(window_);
  Bar(0)->setGeometry(0, r.height() - extent, r.width() - (v ? extent : 0), extent);
  Bar(1)->setGeometry(r.width() - extent, 0, extent, r.height() - (h ? extent : 0));
  Bar(0)->raise();
  Bar(1)->raise();
}

bool CScrollbars::Visible(int bar) const { return visible_[index(bar)]; }

void CScrollbars::SetVisible(int bar, bool visible) {
  visible_[index(bar)] = visible;
  // While detached the choice is only stored in visible_; Create applies it.
  Bar(bar)->setVisible(visible && window_);
  placeBars();
}

void CScrollbars::SetOrientation(int orientation) {
  orientation_ = orientation;
  Bar(0)->setVisible(window_ && (orientation == 0 || orientation == 2));
  Bar(1)->setVisible(window_ && (orientation == 1 || orientation == 2));
  placeBars();
}

void CScrollbars::SetStyle(int style) {
  if (style != 0) return;  // no flat bars on this platform
  style_ = style;
}

int CScrollbars::SmallChange(int bar) const { return smallChange_[index(bar)]; }

void CScrollbars::SetSmallChange(int bar, int change) {
  smallChange_[index(bar)] = change;
  Bar(bar)->setSingleStep(std::max(change, 0));
}

bool CScrollbars::Enabled(int bar) const { return enabled_[index(bar)]; }

void CScrollbars::SetEnabled(int bar, bool enabled) {
  enabled_[index(bar)] = enabled;
  Bar(bar)->setEnabled(enabled);
}

int CScrollbars::Min(int bar) const { return Bar(bar)->minimum(); }
int CScrollbars::Max(int bar) const { return Bar(bar)->maximum(); }
int CScrollbars::Value(int bar) const { return Bar(bar)->value(); }
int CScrollbars::LargeChange(int bar) const { return Bar(bar)->pageStep(); }

// Raising the minimum can move the position without a signal; the next report on this bar
// announces it.
void CScrollbars::SetMin(int bar, int value) {
  QScrollBar* sb = Bar(bar);
  sb->setRange(value, std::max(sb->maximum(), value));
}

void CScrollbars::SetMax(int bar, int value) {
  QScrollBar* sb = Bar(bar);
  sb->setRange(sb->minimum(), std::max(sb->minimum(), value));
  report(bar, false);
}

void CScrollbars::SetValue(int bar, int value) {
  QScrollBar* sb = Bar(bar);
  if (value == sb->value()) return;
  // The bar limits the value to its range: 150 with the position already at a maximum of 100
  // changes nothing, and report finds nothing new to announce.
  sb->setValue(value);
  report(bar, false);
}

void CScrollbars::SetLargeChange(int bar, int change) {
  Bar(bar)->setPageStep(std::max(change, 0));
}

int CScrollbars::VScrollWidth() const {
  return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Bar(1));
}

int CScrollbars::HScrollHeight() const {
  return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Bar(0));
}

void CScrollbars::report(int bar, bool tracking) {
  const int i = index(bar);
  const int position = Bar(i)->value();
  if (position == lastReported_[i]) return;
  // Stored before the signal, because a directly connected slot runs at once and may move the bar
  // again; that move is then compared with the new position.
  lastReported_[i] = position;
  if (tracking)
    emit Change(i);
  else
    emit Scroll(i);
}

void CScrollbars::request(int bar, int code) {
  const int i = index(bar);
  QScrollBar* sb = Bar(i);
  const int position = sb->value();
  switch (code) {
    case SB_LINEUP:
      SetValue(i, std::max(position - smallChange_[i], sb->minimum()));
      break;
    case SB_LINEDOWN:
      SetValue(i, std::min(position + smallChange_[i], sb->maximum()));
      break;
    case SB_PAGEUP:
      SetValue(i, std::clamp(position - sb->pageStep(), sb->minimum(), sb->maximum()));
      break;
    case SB_PAGEDOWN:
      SetValue(i, std::clamp(position + sb->pageStep(), sb->minimum(), sb->maximum()));
      break;
    case SB_THUMBPOSITION:
      return;  // the drag has already moved the bar
    case SB_THUMBTRACK:
      // SetValue already reports a changed value as Scroll, so Change comes only for a position
      // that was current but unannounced.
      SetValue(i, sb->sliderPosition());
      report(i, true);
      return;
    case SB_TOP:
      SetValue(i, sb->minimum());
      break;
    case SB_BOTTOM:
      SetValue(i, sb->maximum());
      break;
    case SB_ENDSCROLL:
      break;
    default:
      return;
  }
  report(i, false);
}

void CScrollbars::wheel(double delta) {
  const double notches = delta / 120.0;
  const double step =
      wheelLines_ == -1 ? double(LargeChange(1)) : double(smallChange_[1]) * wheelLines_;
  // Half a notch with 3 lines of 10 gives 0.5 * 30 = 15. The arithmetic stays in double so that a
  // large turn is limited to the range before it becomes an int.
  const double moved = std::round(notches * step);
  const double target = std::clamp(double(Value(1)) - moved, double(Min(1)), double(Max(1)));
  SetValue(1, int(target));
}

int CScrollbars::WindowProc(int message, std::uint32_t wParam, std::int32_t /*lParam*/) {
  switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
      request(message == WM_HSCROLL ? 0 : 1, int(wParam & 0xFFFF));
      return 0;
    case WM_MOUSEWHEEL:
      wheel(double(std::int16_t(wParam >> 16)));
      return 0;
    default:
      return 0;
  }
}

// Unlike the one-argument signal of the same name, this starts a move. For pages and lines the
// horizontal bar runs opposite to the vertical one, so direction 1 lowers its position; an amount
// has the same sign for both.
void CScrollbars::Scroll(int bar, int length, int direction, int amount) {
  const int i = index(bar);
  const int message = i == 0 ? WM_HSCROLL : WM_VSCROLL;
  int code = -1;
  if (length == 0) {
    code = i == 1 ? (direction == 1 ? SB_PAGEDOWN : SB_PAGEUP)
                  : (direction == 1 ? SB_PAGEUP : SB_PAGEDOWN);
  } else if (length == 1) {
    code = i == 1 ? (direction == 1 ? SB_LINEDOWN : SB_LINEUP)
                  : (direction == 1 ? SB_LINEUP : SB_LINEDOWN);
  } else if (length == 2) {
    // A move by an amount is complete in itself: no request follows.
    const std::int64_t target =
        std::int64_t(Value(i)) + (direction == 1 ? amount : -std::int64_t(amount));
    SetValue(i, int(std::clamp<std::int64_t>(target, std::numeric_limits<int>::min(),
                                             std::numeric_limits<int>::max())));
    return;
  }
  if (code >= 0) WindowProc(message, std::uint32_t(code));
}

void CScrollbars::onAction(int bar, int action) {
  // Drops actions raised while one is being handled, for instance by a slot that answers the
  // report.
  if (inAction_) return;
  int code = -1;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      code = SB_LINEDOWN;
      break;
    case QAbstractSlider::SliderSingleStepSub:
      code = SB_LINEUP;
      break;
    case QAbstractSlider::SliderPageStepAdd:
      code = SB_PAGEDOWN;
      break;
    case QAbstractSlider::SliderPageStepSub:
      code = SB_PAGEUP;
      break;
    case QAbstractSlider::SliderToMinimum:
      code = SB_TOP;
      break;
    case QAbstractSlider::SliderToMaximum:
      code = SB_BOTTOM;
      break;
    case QAbstractSlider::SliderMove:
      code = SB_THUMBTRACK;
      break;
    default:
      return;
  }
  // The bar has already moved its slider by its own rule; the value is still
  // the old one. Our request sets the value, and the bar then keeps it.
  inAction_ = true;
  // A request that finds nothing to change leaves the slider alone; without this reset the bar's
  // own step would become the value after the action.
  if (code != SB_THUMBTRACK) Bar(bar)->setSliderPosition(Bar(bar)->value());
  request(bar, code);
  inAction_ = false;
}

bool CScrollbars::eventFilter(QObject* watched, QEvent* event) {
  try {
    if (event->type() == QEvent::Wheel) {
      const auto* w = static_cast<QWheelEvent*>(event);
      wheel(double(w->angleDelta().y()));
      // Taking the event keeps a bar from scrolling by its own rule as well. A wheel turn over the
      // horizontal bar also moves the vertical one.
      return true;
    }
    if (watched == window_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
      placeBars();
    }
  } catch (...) {
  }
  return QObject::eventFilter(watched, event);
}
