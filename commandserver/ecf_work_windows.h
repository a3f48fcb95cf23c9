#pragma once
// What command mode permits the windows that report work: a program started
// hidden shows none of them, and work a client started takes no focus from
// the program the user is in.

#include "platform/ui/work_windows.h"

namespace ECF {

// From the command-mode state of this moment. Outside command mode, and for
// the user's own work in a shown window, everything is permitted.
ui::WorkWindowPermission WorkWindowsPermitted();

// Makes it the process's rule (ui::SetWorkWindowRule).
void InstallWorkWindowRule();

}  // namespace ECF
