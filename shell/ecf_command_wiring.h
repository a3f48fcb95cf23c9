#pragma once
// The command server's scan, import, recognition, print and export
// commands joined to the main window and the start-up's dialogs.

class frmMain;

namespace shell {

class MainStartup;

// Hands the commands the window's operations and the start-up's scan
// dialog, capture part and recognition form, and installs the commands.
void WireCaptureCommands(frmMain& main, MainStartup& startup);

}  // namespace shell
