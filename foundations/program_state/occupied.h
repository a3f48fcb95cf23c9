#pragma once
// The program's busy state. While it is set the main window takes no input
// and long commands return at once. Disabling the main window disables its
// own contents only (menus, tool bars, central area), never the windows it
// owns, so progress windows and questions stay usable while busy.
// User-interface thread only.

#include <QPointer>
#include <QWidget>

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

// The busy state with focus from here to the end of the scope, however it
// is left. A window gone meanwhile: only the flag is cleared.
class BusyScope {
 public:
  explicit BusyScope(QWidget* window) : window_(window) { SetOccupied(window, true, true); }
  ~BusyScope() { SetOccupied(window_, false, true); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  QPointer<QWidget> window_;
};

}  // namespace shell
