#include "platform/ui/lock_wait_pump.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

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

void closeOnceWaitIsOver(QPointer<QWidget> window, std::function<void()> close) {
  AfterLockWait(window, [window, close = std::move(close)]() mutable {
    if (!window) return;
    // A box about the wait's outcome, or any other modal window, is
    // answered first; so is a later wait.
    if (QApplication::activeModalWidget() != nullptr || dao::lockWaitActive()) {
      QTimer::singleShot(100, window, [window, close = std::move(close)]() mutable {
        closeOnceWaitIsOver(window, std::move(close));
      });
      return;
    }
    window->setProperty(kClosePending, false);
    close();
  });
}

}  // namespace

void CloseAfterLockWait(QWidget& window, std::function<void()> close) {
  if (window.property(kClosePending).toBool()) return;
  window.setProperty(kClosePending, true);
  closeOnceWaitIsOver(&window, std::move(close));
}

}  // namespace ui
