#pragma once
// For the display tests: the window manager's close as the user gives it,
// Alt+F4 pressed through the X server's keyboard (xdotool) on the window
// that has the focus, or a click on a window's title-bar close button (also
// while another window has the focus), under openbox. Openbox pings the
// window right after it asks it to close; the program answers the ping at
// once, even while it holds its input back (a wait for another program's
// lock), so once the ping has come the close has reached the program too.

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <cstdint>

class QWidget;

namespace testsupport {

class WindowManagerClose : public QAbstractNativeEventFilter {
 public:
  WindowManagerClose();
  ~WindowManagerClose() override;
  WindowManagerClose(const WindowManagerClose&) = delete;
  WindowManagerClose& operator=(const WindowManagerClose&) = delete;

  // Presses Alt+F4; false when xdotool could not.
  bool press();
  // Clicks the close button of the title bar openbox gives `window` (its
  // last button, at the bar's right end), where the X server places them
  // now; false when the window has no title bar or xdotool could not.
  bool clickCloseButton(const QWidget& window);
  // Whether openbox's ping after the close has reached the program.
  bool arrived() const { return pinged_; }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  std::uint32_t ping_ = 0;
  bool pinged_ = false;
};

}  // namespace testsupport
