#pragma once
// The program's side of waiting for another program's lock on the archive
// (platform/dao/lock_wait.h): the windows keep painting, under the busy
// pointer, while a statement waits on the user-interface thread. What the
// user types or clicks meanwhile is kept and handled after the wait, so no
// command starts inside it.

#include <QObject>
#include <functional>

class QCloseEvent;
class QWidget;

namespace ui {

// Installs the pump for the whole process; call once after the application
// object exists.
void InstallLockWaitPump();

// Runs `then` once the user-interface thread is back in an event loop of
// its own after the wait under way (the wait's pumping fires no timer), on
// `context`'s thread and not after `context` is gone: for what the user
// asked during the wait that cannot run inside it (a window's close).
void AfterLockWait(QObject* context, std::function<void()> then);

// For a top-level window's closeEvent. The window system's close (the title
// bar's, Alt+F4) that comes while a statement waits cannot be taken inside
// the wait: the archive is in use under it. Then the event is ignored, true
// is returned, and the close comes again once the wait is over, as the keys
// and clicks held back meanwhile do (after a box or dialog that came up
// since has gone), to be taken by the window's usual rules. False for any
// other close, which the caller handles as always.
bool DeferCloseDuringLockWait(QWidget& window, QCloseEvent& event);

}  // namespace ui
