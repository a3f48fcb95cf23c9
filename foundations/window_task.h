#pragma once
// One user action of the window (a command, a click on a folder, a drop)
// as one task of lock waits, and the one place that tells the user when
// another program's hold of the archive (its main database or a sub
// database) stopped it. While it lives:
//  - all its waits draw on one bound (the longer of a read's and a write's):
//    the first wait that runs out ends the waiting, and every later
//    statement that meets the hold fails at once, so the user hears of it
//    about one bound after the click, not once per statement;
//  - an action that is going to write waits as a write for the main
//    database (dao::LockWaitForWrite), its first reads included;
//  - the boxes that tell the hold (User::ShowDatabaseInUse, and error boxes
//    with the lock's code) are routed here: the first shows "<the step's
//    sentence> Another program is using the database. Please try again
//    later.", later ones are only logged;
//  - at its end, an action that met the hold and told nothing shows that
//    box itself; one whose work went through all the same (an import that
//    stored its pictures in another sub database) met nothing and says
//    nothing;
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

class WindowTask : public HeldBoxRoute {
 public:
  enum class Kind {
    Action,   // a user action; inside another one, a part of it
    Attempt,  // a dialog's OK: waits and tells on its own
  };
  explicit WindowTask(bool writes, Kind kind = Kind::Action);
  ~WindowTask() override;
  WindowTask(const WindowTask&) = delete;
  WindowTask& operator=(const WindowTask&) = delete;

  void Tell(const QString& notDone, QWidget* over) override;
  bool Met() const override;
  bool Claim() override;
  void NoteMet() override;

 private:
  WindowTask* root() const;

  std::optional<dao::LockWaitForWrite> asWrite_;
  std::optional<dao::LockWaitBudget> task_;
  WindowTask* outer_;
  HeldBoxRoute* outerRoute_;
  Kind kind_;
  bool told_ = false;
  bool noticed_ = false;  // a step told the hold without a box (Claim)
  bool met_ = false;      // a step noted the hold without a wait running out
};

// Whether a window action is under way (waiting counts as work).
bool WindowTaskRunning();
// Whether the program's end was asked for (dao::lockWaitStopRequested)
// while an action was under way: it found the program at work.
bool WindowTaskCutShort();

}  // namespace User
