#pragma once
// The program's side of waiting for another program's lock on the archive
// (platform/dao/lock_wait.h): the windows keep painting, under the busy
// pointer, while a statement waits on the user-interface thread. What the
// user types or clicks meanwhile is kept and handled after the wait, so no
// command starts inside it.

namespace ui {

// Installs the pump for the whole process; call once after the application
// object exists.
void InstallLockWaitPump();

}  // namespace ui
