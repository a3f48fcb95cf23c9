#pragma once
// The program's busy state. While it is set the main window takes no input
// and long commands return at once. Disabling the main window disables its
// own contents only (menus, tool bars, central area), never the windows it
// owns, so progress windows and questions stay usable while busy.
// User-interface thread only.

class QWidget;

// True while a long operation runs; one flag, not a counter.
extern bool g_bOccupied;

namespace shell {

// frmMain.SetOccupied: every step is tried in turn; the flag is written last,
// so focus events raised on the way still see the busy state.
//  1. with setFocus: the window goes to the back while occupied, to the front
//     when freed;
//  2. its input is taken while occupied and given back when freed;
//  3. freed, visible and setFocus: it takes the focus;
//  4. g_bOccupied := occupied.
void SetOccupied(QWidget* mainWindow, bool occupied, bool setFocus);

// The main window's Enabled: its own child widgets, not the windows it owns.
void SetMainWindowEnabled(QWidget* mainWindow, bool enabled);
bool IsMainWindowEnabled(const QWidget* mainWindow);

// The main window's pointer: busy with an arrow, or the default.
void SetBusyPointer(QWidget* mainWindow, bool busy);

}  // namespace shell
