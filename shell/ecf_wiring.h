#pragma once
// The command server's view of the main window: its hooks filled from the
// window's parts. Made once with the window; in command mode without a
// window, message boxes are answered at once with their default.

class frmMain;

namespace shell {

void WireCommandServer(frmMain& main);

}  // namespace shell
