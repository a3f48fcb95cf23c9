#pragma once
// Tests under a real window manager: the user's close of the main window by
// its title bar's close button while the program works, and the program's
// own event loop in which commands run and a kept close is carried out.

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "testsupport/window_manager_close.h"

class QProcess;
class QWidget;

namespace shelltest {

// openbox started on the test's X display into `wm`, the lock waits'
// pumping installed, and a first window taken over by it, so that the
// program's windows are taken over as they come. `skip` says why the test
// cannot run here (no X display, no xdotool); otherwise `why` says what
// failed when `ready` is false.
struct ManagedDesktop {
  bool ready = false;
  bool skip = false;
  QString why;
};
ManagedDesktop StartManagedDesktop(QProcess& wm);

// A multipage TIFF of `pages` blank A4 fax pages at 150 dpi at `path`.
bool WriteBlankFaxPages(const QString& path, int pages);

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
