#pragma once
// The first start's window (no size stored yet) is widened until every
// toolbar button shows, but it must still lie whole on the screen's work
// area with the window manager's frame around it. That frame is known only
// once the window is shown, so the fit is done before showing (with the
// frame known then, often none) and again when the window manager has
// framed the window.

#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

namespace shell {

// The outer rectangle (frame included) for a window whose client area
// wants `client`, with `frame` around it, inside `available`: a size
// larger than the area is cut to the area; centred in the area when
// `centre` is set, else moved from `at` only as far as needed to lie
// inside. An empty area leaves the rectangle as asked.
QRect FitWindowIntoArea(const QSize& client, const QMargins& frame, const QRect& available,
                        bool centre, const QPoint& at = {});

// The frame the window manager puts around `window` (none before showing).
QMargins WindowFrame(const QWidget& window);

// Puts `window` (a top-level window in the normal state) inside its
// screen's work area with its frame: only moved and cut where it does not
// fit already. True when it had to change.
bool KeepWindowOnScreen(QWidget& window);

// Watches a first start's window for a while after it is shown: each time
// the window manager frames or places it, the window is kept on the work
// area. Deletes itself afterwards or with the window.
class FirstStartFit : public QObject {
 public:
  explicit FirstStartFit(QWidget& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  QElapsedTimer shown_;
  bool fitting_ = false;
};

}  // namespace shell
