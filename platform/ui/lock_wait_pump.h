#pragma once
// The program's side of waiting for another program's lock on the archive
// (platform/dao/lock_wait.h): the windows keep painting, under the busy
// pointer, while a statement waits on the user-interface thread. What the
// user types or clicks meanwhile is kept and handled after the wait, so no
// command starts inside it.

#include <QObject>
#include <functional>

class QWidget;

namespace ui {

// Installs the pump for the whole process; call once after the application
// object exists.
void InstallLockWaitPump();

// Whether the close event being delivered to a window was asked while a
// statement waited and reaches the window only now, after the wait (the
// window manager's close, which the wait held back with the user's other
// input). A window that refuses a close while it is busy takes such a one
// once it is idle instead (CloseAfterLockWait), so that it is not lost.
bool CloseAskedDuringWait();

// Runs `then` once the user-interface thread is back in an event loop of
// its own after the wait under way (the wait's pumping fires no timer), on
// `context`'s thread and not after `context` is gone: for what the user
// asked during the wait that cannot run inside it (a window's close).
void AfterLockWait(QObject* context, std::function<void()> then);

// For a top-level window's closeEvent while a statement waits (see
// dao::lockWaitActive), or for a close asked during a wait that comes while
// the work that waited still goes on (CloseAskedDuringWait): the close
// cannot be taken now, the archive being in use under it, and must not be
// lost either. The caller ignores the event; `close` runs once the wait is
// over and a box or dialog that came up since over the window has gone, and
// while `busy` (when given) still holds, once the work has ended as for any
// close kept during work: to close the window again by its usual rules, as
// it was asked. Kept as every close is (kept_close.h, CloseOnceWaitIsOver):
// closes asked again meanwhile are one.
void CloseAfterLockWait(QWidget& window, std::function<void()> close,
                        std::function<bool()> busy = {});

}  // namespace ui
