#pragma once
// Ending the program in order: the main window's close request (command-mode
// rules), its unload (refused while busy; subclassing, scroll bars, geometry)
// and frmMain.Form_Deinitialise (the release order). Nothing is asked on the
// way: every window goes without its close handling, so no dialog can hold
// up a system shut-down with a question.
//
// The main window owns one MainShutDown and calls HandleCloseEvent from its
// closeEvent (accepting or ignoring the event as told). FoldersLoad's damaged
// database path calls Form_Deinitialise directly. Termination signals reach
// the window through SignalNotifier. User-interface thread only.

#include <QObject>
#include <functional>

class QCloseEvent;

namespace shell {

// Who closes the window (the QueryUnload event's UnloadMode).
enum UnloadMode : int {
  vbFormControlMenu = 0,  // the user, through the window manager
  vbFormCode = 1,         // close() by the program
  vbAppWindows = 2,       // the session ends
  vbAppTaskManager = 3,   // a termination signal
};

// The mode of a close event: a spontaneous event comes from the window
// manager (0); otherwise the mode announced by ExpectCloseMode, else 1.
int UnloadModeOf(const QCloseEvent& event);
// The next close by code carries `mode` (2 or 3).
void ExpectCloseMode(int mode);

struct CloseState {
  bool ecfMode = false;
  bool allowUserClose = false;  // g_bEcfAllowUserClose
  bool waitState = false;       // g_bEcfWaitState
};

struct QueryUnloadHooks {
  std::function<void(int)> LeaveWaitState;  // ECF.LeaveWaitState
  std::function<void(bool)> SetWaitState;
};

// frmMain.Form_QueryUnload: true cancels the close. Only a user's close in
// command mode can be refused: not allowed by the client, or allowed while a
// wait request is pending (which is then answered with 3).
bool QueryUnload(int unloadMode, const CloseState& state, const QueryUnloadHooks& hooks);

// Operations of other parts the shut-down runs; an empty one is skipped, a
// throwing one is stepped over.
struct ShutDownHooks {
  // Unload.
  std::function<void()> Unsubclass;         // main window, both lists, tree
  std::function<void()> ReleaseScrollbars;  // CSb
  std::function<void()> SaveGeometry;
  // Form_Deinitialise.
  std::function<void()> ReleaseMemo;
  std::function<void()> DeInitViewer;
  std::function<void()> DBClose;
  std::function<void()> DBClosePicbase;
  std::function<void()> ECFDisconnect;
  std::function<void()> ClearTree;
  std::function<void()> UnloadOcr;
  std::function<void()> ClearUndo;
  // The end of the program once every window is gone; empty: the event
  // loop is told to quit.
  std::function<void()> EndProgram;
  // For the close request.
  std::function<bool()> AllowUserClose;
  std::function<bool()> WaitState;
  QueryUnloadHooks Wait;
};

class MainShutDown {
 public:
  explicit MainShutDown(ShutDownHooks hooks);

  // From the main window's closeEvent: false when the close is refused.
  bool HandleCloseEvent(const QCloseEvent& event);
  // The same for a close whose mode the caller has taken (UnloadModeOf).
  bool HandleClose(int unloadMode);
  // The Unload event: true cancels (busy); otherwise the release runs.
  bool Form_Unload();
  // The release order. While busy only the memo is released and the
  // program goes on.
  void Form_Deinitialise();

 private:
  ShutDownHooks hooks_;
};

}  // namespace shell
