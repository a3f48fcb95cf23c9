#pragma once
// One user action of the window (a command, a click on a folder, a drop)
// while it lives. It puts together:
//  - its waits for another program's hold of the archive (its main
//    database or a sub database), one task of them (dao::LockWaitTask):
//    all draw on one bound (the longer of a read's and a write's), the
//    first that runs out ends the waiting, and every later statement that
//    meets the hold fails at once, so the user hears of it about one bound
//    after the click, not once per statement; an action that is going to
//    write waits as a write for the main database, its first reads
//    included;
//  - the telling of the hold (User::HeldBoxRoute), installed as the route
//    of the boxes that tell it (User::ShowDatabaseInUse, and error boxes
//    with the lock's code): the first shows "<the step's sentence> Another
//    program is using the database. Please try again later.", later ones
//    are only logged; at its end, an action that met the hold and told
//    nothing shows that box itself; one whose work went through all the
//    same (an import that stored its pictures in another sub database) met
//    nothing and says nothing;
//  - the program counts as at work (WindowTaskRunning): a termination
//    signal during its waits ends the program with exit status 1.
// An action inside another (a command a pop-up item runs) is part of it.
// A dialog's OK that stores while its dialog stays up opens an Attempt: a
// task of its own, told once per press, for the user to try again.
// User-interface thread only.

#include <optional>

#include "foundations/held_box_route.h"
#include "platform/dao/lock_wait.h"

namespace User {

class WindowTask {
 public:
  enum class Kind {
    Action,   // a user action; inside another one, a part of it
    Attempt,  // a dialog's OK: waits and tells on its own
  };
  explicit WindowTask(bool writes, Kind kind = Kind::Action);
  ~WindowTask();
  WindowTask(const WindowTask&) = delete;
  WindowTask& operator=(const WindowTask&) = delete;

 private:
  // The task whose waits and telling this one's are: itself, or for an
  // action inside another the outer one's.
  WindowTask* root();

  // An action of its own (or an attempt): its waits, and their telling.
  std::optional<dao::LockWaitTask> waits_;
  std::optional<HeldBoxRoute> route_;
  // An action inside another that writes: its waits as a write's, within
  // the outer one's bound.
  std::optional<dao::LockWaitForWrite> asWrite_;
  WindowTask* outer_;
  HeldBoxRoute* outerRoute_;
  Kind kind_;
};

// Whether a window action is under way (waiting counts as work).
bool WindowTaskRunning();
// Whether the program's end was asked for (dao::lockWaitStopRequested)
// while an action was under way: it found the program at work.
bool WindowTaskCutShort();

}  // namespace User
