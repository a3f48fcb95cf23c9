/*
 * Keeps a window, with its frame, on the work area of its screen. The fit is worked out on plain
 * rectangles first, then applied to a real window after its frame has been measured. FirstStartFit
 * repeats that for about three seconds from the showing of the window, after each show, move,
 * resize or change of state. The fit raises such events itself, so a flag makes the filter ignore
 * them meanwhile.
 */
#include "shell/layout/first_start_fit.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace shell {

namespace {

// The window manager frames a new window within moments; later moves are
// the user's own.
constexpr qint64 kWatchMs = 3000;

}  // namespace

QRect FitWindowIntoArea(const QSize& client, const QMargins& frame, const QRect& available,
                        bool centre, const QPoint& at) {
  QRect outer(at, QSize(client.width() + frame.left() + frame.right(),
                        client.height() + frame.top() + frame.bottom()));
  // An empty area would otherwise cut the window to nothing in the next two lines.
  if (available.isEmpty()) return outer;
  outer.setWidth(std::min(outer.width(), available.width()));
  outer.setHeight(std::min(outer.height(), available.height()));
  if (centre) {
    outer.moveTopLeft(available.topLeft() + QPoint((available.width() - outer.width()) / 2,
                                                   (available.height() - outer.height()) / 2));
  } else {
    // The size was cut before this, so the upper bound is not below the lower one, as std::clamp
    // requires. Left plus width is used because QRect::right() is one less than the real edge.
    outer.moveLeft(std::clamp(outer.left(), available.left(),
                              available.left() + available.width() - outer.width()));
    outer.moveTop(std::clamp(outer.top(), available.top(),
                             available.top() + available.height() - outer.height()));
  }
  return outer;
}

QMargins WindowFrame(const QWidget& window) {
  const QRect outer = window.frameGeometry();
  const QRect inner = window.geometry();
  if (!window.isWindow() || outer == inner) return {};
  // right() and bottom() are one short in both rectangles, so their differences still give the
  // true frame widths.
  return QMargins(std::max(0, inner.left() - outer.left()), std::max(0, inner.top() - outer.top()),
                  std::max(0, outer.right() - inner.right()),
                  std::max(0, outer.bottom() - inner.bottom()));
}

bool KeepWindowOnScreen(QWidget& window) {
  if (window.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
    return false;
  QScreen* screen = window.screen();
  if (screen == nullptr) return false;
  const QRect available = screen->availableGeometry();
  const QRect now = window.frameGeometry();
  if (available.isEmpty() || available.contains(now)) return false;
  const QMargins frame = WindowFrame(window);
  // QWidget::size() leaves the frame out, so it is added for the fit and taken off again for the
  // resize.
  const QRect outer = FitWindowIntoArea(window.size(), frame, available, false, now.topLeft());
  const QSize client(outer.width() - frame.left() - frame.right(),
                     outer.height() - frame.top() - frame.bottom());
  if (client != window.size()) window.resize(client.expandedTo(window.minimumSize()));
  if (outer.topLeft() != now.topLeft()) window.move(outer.topLeft());
  return true;
}

// As a child of the window it is destroyed with it. A window already visible sends no new Show
// event, so the clock starts here.
FirstStartFit::FirstStartFit(QWidget& window) : QObject(&window), window_(&window) {
  window.installEventFilter(this);
  if (window.isVisible()) shown_.start();
}

bool FirstStartFit::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_ || fitting_) return false;
  switch (event->type()) {
    case QEvent::Show:
      if (!shown_.isValid()) shown_.start();
      break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
      // Moves and resizes before the first showing do not count, as the clock is not running yet.
      if (!shown_.isValid()) return false;
      break;
    default:
      return false;
  }
  // Checked only when one of these events arrives, so the filter stays installed until the first
  // one after the time is up.
  if (shown_.hasExpired(kWatchMs)) {
    window_->removeEventFilter(this);
    deleteLater();
    return false;
  }
  // After the event is handled: the window's place is then the new one.
  QTimer::singleShot(0, this, [this] {
    // Several events can queue several calls; once the window lies inside the area, the later ones
    // change nothing.
    if (!window_ || fitting_) return;
    fitting_ = true;
    KeepWindowOnScreen(*window_);
    fitting_ = false;
  });
  return false;
}

}  // namespace shell
