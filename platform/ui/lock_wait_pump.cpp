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
#include "platform/ui/held_close.h"
#include "platform/ui/kept_close.h"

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
    heldclose::WaitOver();
    if (!g_cursorShown) return;
    g_cursorShown = false;
    QGuiApplication::restoreOverrideCursor();
  });
}

}  // namespace

void InstallLockWaitPump() {
  heldclose::Install();
  dao::setLockWaitHook([](dao::LockWaitPhase phase) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) return;
    if (phase == dao::LockWaitPhase::Started) showBusyPointer();
    heldclose::InputHeld();
    // Painting and the window system's other events only: input, sockets
    // (the command channel) and timers wait until the statement is done.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
  });
}

bool CloseAskedDuringWait() { return heldclose::AskedAgain(); }

void AfterLockWait(QObject* context, std::function<void()> then) {
  // A timer, not a queued call: the wait's pumping delivers posted events.
  QTimer::singleShot(1, context, std::move(then));
}

namespace {

void closeOnceWaitIsOver(QPointer<QWidget> window, std::function<void()> close,
                         std::function<bool()> busy) {
  AfterLockWait(window, [window, close = std::move(close), busy = std::move(busy)]() mutable {
    if (!window) return;
    // A box about the wait's outcome, or any other modal window over this
    // one, is answered first; so is a later wait.
    QWidget* modal = QApplication::activeModalWidget();
    if ((modal != nullptr && modal != window) || dao::lockWaitActive()) {
      QTimer::singleShot(100, window,
                         [window, close = std::move(close), busy = std::move(busy)]() mutable {
                           closeOnceWaitIsOver(window, std::move(close), std::move(busy));
                         });
      return;
    }
    window->setProperty(kClosePending, false);
    // The work that waited ends first, as for any close kept during work.
    if (busy && busy()) {
      CloseOnceIdle(*window, std::move(close), std::move(busy));
      return;
    }
    close();
  });
}

}  // namespace

void CloseAfterLockWait(QWidget& window, std::function<void()> close, std::function<bool()> busy) {
  if (window.property(kClosePending).toBool()) return;
  window.setProperty(kClosePending, true);
  closeOnceWaitIsOver(&window, std::move(close), std::move(busy));
}

}  // namespace ui
