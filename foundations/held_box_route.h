#pragma once
// Where the boxes that tell another program's hold of the archive go while
// one user action of the window runs (User::WindowTask): the action tells
// the user once, in one box, whichever of its steps met the hold. Outside
// an action the boxes are shown as they are asked for. User-interface
// thread only.

#include <QString>
#include <cstdint>

class QWidget;

namespace User {

class HeldBoxRoute {
 public:
  virtual ~HeldBoxRoute() = default;
  // A step of the action was refused for the hold: `notDone` (the step's
  // own sentence, may be empty) before DatabaseInUseText(), over `over`.
  virtual void Tell(const QString& notDone, QWidget* over) = 0;
  // Whether the action has met the hold so far.
  virtual bool Met() const = 0;
  // A step tells the hold its own way (a box of its own words, the
  // viewer's notice): true when it is the first to tell, so shows its box.
  virtual bool Claim() = 0;
  // A step met the hold and gave up without a box (a look that stops its
  // command): the action tells it at its end.
  virtual void NoteMet() = 0;
};

// For such a step: the running action, if any, met the hold.
void NoteHeldMet();
// Whether the running action (or a dialog's attempt) has met the hold.
bool HeldMet();

// For a step that tells the hold in words of its own: true when it should
// show them (no action runs, or none of its steps has told it or stopped
// the action for it yet); from then on the action counts as told.
bool ClaimHeldNotice();

// The running action's route; nullptr outside one.
HeldBoxRoute* CurrentHeldBoxRoute();
// Installs a route (nullptr: none); the previous one is returned.
HeldBoxRoute* SetHeldBoxRoute(HeldBoxRoute* route);

// Whether an error box with this code tells the hold: 3218 always; 3051
// (a file opened exclusively elsewhere) once the action met the hold.
bool IsHeldBoxCode(std::int32_t code, const HeldBoxRoute& route);

}  // namespace User
