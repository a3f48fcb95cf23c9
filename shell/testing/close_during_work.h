#pragma once
// Tests under a real window manager: the user's close of the main window by
// its title bar's close button while the program works, and the program's
// own event loop in which commands run and a kept close is carried out.

#include <QObject>
#include <QTimer>
#include <functional>

#include "testsupport/window_manager_close.h"

class QWidget;

namespace shelltest {

// Whether a top-level window of that object name is on the screen.
bool WindowShown(const char* name);

// The title-bar close of `window`, clicked as the user clicks it once
// `underWay` says the work is under way, from inside the work's own pumping;
// the pumping goes on there until the close has reached the program, so the
// close comes during the work however quick the work is. `thenInWork` runs
// there once it has.
class CloseDuringWork : public QObject {
 public:
  CloseDuringWork(QWidget& window, std::function<bool()> underWay,
                  std::function<void()> thenInWork = {});
  bool clicked = false;
  bool arrived = false;       // the close reached the program
  bool stillWorking = false;  // and the work went on after it had come

 private:
  testsupport::WindowManagerClose closeButton_;
  QTimer timer_;
};

// Runs `first` from an event loop of the program's kind (the outermost one,
// where a user's command runs) and that loop until `done` holds; false when
// a guard against a hang ran out first.
bool RunProgramLoopUntil(const std::function<void()>& first, const std::function<bool()>& done,
                         int guardMs);

}  // namespace shelltest
