#pragma once
// The command server's view of the main window: its hooks filled from the
// window's parts. Made once with the window; in command mode without a
// window, message boxes are answered at once with their default.

class frmMain;

namespace shell {

void WireCommandServer(frmMain& main);

// Boxes of a hidden command-mode program take their default at once, their
// text logged in red and traced. Installed before the first box can come.
void InstallUnattendedBoxes();

}  // namespace shell
