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

void CloseAfterLockWait(QWidget& window, std::function<void()> close, std::function<bool()> busy) {
  CloseOnceWaitIsOver(window, std::move(close), std::move(busy));
}

}  // namespace ui
