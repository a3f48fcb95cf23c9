#pragma once
// What a termination signal does once it has reached the user-interface
// thread. An idle main window closes as the task manager closes it. A
// program that is waiting somewhere ends too, without breaking off a write:
//  - in a box or a modal dialog: it is answered as cancelled, and every box
//    asked from then on is refused at once;
//  - in a long operation (the busy state, a running command): that finishes;
//  - still starting: the start-up ends and the event loop is never entered.
// Once nothing holds the program the main window closes in the task
// manager's mode (the busy close refusal still holds for the user's close),
// and the program ends with ExitCode's non-zero code. Only the last steps
// of a command that has replied hold the program up without counting as
// work: its client has its answer, and the program ends as an idle one.
// User-interface thread only.

#include <QObject>
#include <QTimer>
#include <functional>

class QWidget;

namespace shell {

struct TerminationHooks {
  // The main window; null before it is made and after it is gone.
  std::function<QWidget*()> mainWindow;
  // True while the program cannot close yet: the busy state, a running
  // command, a start-up not yet finished.
  std::function<bool()> holding;
  // True while what holds the program is work a signal waits for: all of
  // the above but a command whose reply has gone out. Unset: as holding.
  std::function<bool()> working;
  // True when work the signal found under way has ended by the time the
  // signal is taken (a wait it cut short). Unset: never.
  std::function<bool()> cutShort;
};

class Termination : public QObject {
  Q_OBJECT
 public:
  explicit Termination(TerminationHooks hooks, QObject* parent = nullptr);

  // A termination signal arrived.
  void Request();
  bool Requested() const { return requested_; }
  // The program's exit code: `loopResult` after an idle close, 1 when the
  // signal found the program at work, waiting or starting.
  int ExitCode(int loopResult) const {
    return waited_ || (requested_ && hooks_.cutShort && hooks_.cutShort()) ? 1 : loopResult;
  }
  // The signal came before the event loop ran: the start-up ends instead.
  void EndStartup() { waited_ = true; }

  // Cancels every modal dialog and box that is up; true when there was one.
  static bool CancelModalWindows();

 private:
  void step();

  TerminationHooks hooks_;
  QTimer retry_;
  bool requested_ = false;
  bool waited_ = false;
};

}  // namespace shell
