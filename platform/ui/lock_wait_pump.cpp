#include "platform/ui/lock_wait_pump.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/dao/lock_wait.h"

namespace ui {

namespace {

bool g_cursorShown = false;

// Marks a window whose close waits for the end of a lock wait.
constexpr const char* kClosePending = "sortavoCloseAfterLockWait";

void showBusyPointer() {
  if (g_cursorShown) return;
  g_cursorShown = true;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  // Timers do not fire inside the wait's pumping: this runs once the
  // program is back in an event loop of its own, after the wait.
  QTimer::singleShot(1, qApp, [] {
    if (!g_cursorShown) return;
    g_cursorShown = false;
    QGuiApplication::restoreOverrideCursor();
  });
}

}  // namespace

void InstallLockWaitPump() {
  dao::setLockWaitHook([](dao::LockWaitPhase phase) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) return;
    if (phase == dao::LockWaitPhase::Started) showBusyPointer();
    // Painting and the window system's other events only: input, sockets
    // (the command channel) and timers wait until the statement is done.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
  });
}

void AfterLockWait(QObject* context, std::function<void()> then) {
  // A timer, not a queued call: the wait's pumping delivers posted events.
  QTimer::singleShot(1, context, std::move(then));
}

namespace {

void closeOnceWaitIsOver(QWidget* window) {
  AfterLockWait(window, [window] {
    // A box about the wait's outcome, or any other modal window, is
    // answered first; so is a later wait.
    if (QApplication::activeModalWidget() != nullptr || dao::lockWaitActive()) {
      QTimer::singleShot(100, window, [window] { closeOnceWaitIsOver(window); });
      return;
    }
    window->setProperty(kClosePending, false);
    // The window system's close once more, as if it came now.
    if (QWindow* handle = window->windowHandle()) handle->close();
  });
}

}  // namespace

bool DeferCloseDuringLockWait(QWidget& window, QCloseEvent& event) {
  if (!event.spontaneous() || !dao::lockWaitActive()) return false;
  event.ignore();
  if (!window.property(kClosePending).toBool()) {
    window.setProperty(kClosePending, true);
    closeOnceWaitIsOver(&window);
  }
  return true;
}

}  // namespace ui
