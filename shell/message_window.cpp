/*
 * Lets a second start of the program bring the running one's main window forward. The running one
 * publishes a titled window and answers raise requests in onMessage; the second start looks for
 * that title and sends the request. The window and the raise target are separate process-wide
 * statics, so either can be set without the other.
 */
#include "shell/message_window.h"

#include <QPointer>
#include <QWidget>
#include <memory>

#include "platform/winmsg/winmsg.h"

namespace shell {
namespace {

QPointer<QWidget>& target() {
  static QPointer<QWidget> t;
  return t;
}

std::unique_ptr<winmsg::Window>& window() {
  static std::unique_ptr<winmsg::Window> w;
  return w;
}

winmsg::LRESULT onMessage(winmsg::UINT msg, winmsg::WPARAM, winmsg::LPARAM) {
  if (msg != kRaiseMainWindowMessage) return 0;
  QWidget* w = target();
  // A window kept hidden in command mode stays hidden.
  if (!w || w->isHidden()) return 0;
  if (w->isMinimized()) w->showNormal();
  w->raise();
  w->activateWindow();
  return 1;
}

}  // namespace

void SetMessageWindowTitle(const QString& title) {
  std::error_code error;
  if (!window()) {
    if (title.isEmpty()) return;
    window() = winmsg::Window::Create(onMessage, title.toStdString(), error);
    return;
  }
  window()->SetTitle(title.toStdString(), error);
}

void SetRaiseTarget(QWidget* mainWindow) { target() = mainWindow; }

void CloseMessageWindow() { window().reset(); }

bool RaiseRunningInstance(const QString& titlePrefix, unsigned timeoutMs) {
  // An empty prefix would match any window's title.
  if (titlePrefix.isEmpty()) return false;
  const std::string prefix = titlePrefix.toStdString();
  const winmsg::HWND own = window() ? window()->handle() : 0;
  for (const winmsg::WindowInfo& info : winmsg::EnumWindows()) {
    if (info.handle == own || info.title.compare(0, prefix.size(), prefix) != 0) continue;
    winmsg::LRESULT result = 0;
    // The first window to answer decides, even with 0. One that gives no answer in time is passed
    // over, so the limit counts per window.
    if (winmsg::SendMessageTimeout(info.handle, kRaiseMainWindowMessage, 0, 0,
                                   winmsg::SMTO_ABORTIFHUNG, timeoutMs, &result))
      return result != 0;
  }
  return false;
}

}  // namespace shell
