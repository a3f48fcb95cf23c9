#include "platform/ui/lock_wait_pump.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include "platform/dao/lock_wait.h"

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

}  // namespace ui
