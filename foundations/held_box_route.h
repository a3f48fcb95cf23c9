#pragma once
// How one user action of the window (User::WindowTask) tells the user that
// another program's hold of the archive stopped it: once, in one box,
// whichever of its steps met the hold, after the step's own sentence where
// it has one. Outside an action the boxes are shown as they are asked for.
// User-interface thread only.

#include <QString>
#include <cstdint>
#include <utility>

class QWidget;

namespace dao {
class LockWaitTask;
}

namespace User {

// The telling of one action, whose waits are `waits`.
class HeldBoxRoute {
 public:
  explicit HeldBoxRoute(const dao::LockWaitTask& waits) : waits_(waits) {}
  HeldBoxRoute(const HeldBoxRoute&) = delete;
  HeldBoxRoute& operator=(const HeldBoxRoute&) = delete;

  // A step of the action was refused for the hold: `notDone` (the step's
  // own sentence, may be empty) before DatabaseInUseText(), over `over`;
  // shown unless a box of the action told it already (then logged).
  void Tell(const QString& notDone, QWidget* over);
  // Whether the action has met the hold so far.
  bool Met() const;
  // A step tells the hold in a notice of its own without a box (the
  // viewer's): true when it is the first to tell. The action then shows no
  // box of the hold alone, but still one with a step's own sentence.
  bool Claim();
  // A step met the hold and gave up without a box (a look that stops its
  // command): the action tells it at its end.
  void NoteMet() {
    met_ = true;
    keptMet_ = keptMet_ || keeping_;
  }

  // While a step runs for the sake of another (the folder a pop-up item acts
  // on, opened first), what it has to say of the hold is kept back (logged
  // only), for the action to tell in the words of what it could not do.
  // Returns the setting before.
  bool KeepWords(bool keep) {
    std::swap(keep, keeping_);
    return keep;
  }
  // Whether a step told the hold or stopped for it while words were kept.
  bool KeptMet() const { return keptMet_; }

  // Whether a box of the action told the hold.
  bool Told() const { return told_; }
  // A dialog's attempt inside the action told it: the action is told too.
  void NoteTold() { told_ = true; }
  // Whether the action met the hold and told nothing: at its end it shows
  // the box of the hold itself (TellActionStopped).
  bool Untold() const;

 private:
  const dao::LockWaitTask& waits_;
  bool told_ = false;
  bool noticed_ = false;  // told without a box (Claim)
  bool met_ = false;      // noted without a wait running out
  bool keeping_ = false;
  bool keptMet_ = false;
};

// The box of an action that met the hold and told nothing, at its end.
void TellActionStopped();

// For such a step: the running action, if any, met the hold.
void NoteHeldMet();
// Whether the running action (or a dialog's attempt) has met the hold.
bool HeldMet();

// For a step that tells the hold in a notice of its own (Claim): true when
// it is the first (or no action runs).
bool ClaimHeldNotice();

// The running action's route; nullptr outside one.
HeldBoxRoute* CurrentHeldBoxRoute();
// Installs a route (nullptr: none); the previous one is returned.
HeldBoxRoute* SetHeldBoxRoute(HeldBoxRoute* route);

// Whether an error box with this code tells the hold: 3218 always; 3051
// (a file opened exclusively elsewhere) once the action met the hold.
bool IsHeldBoxCode(std::int32_t code, const HeldBoxRoute& route);

}  // namespace User
