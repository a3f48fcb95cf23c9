#pragma once
// While one step of an action runs for the sake of another (the folder a
// pop-up item acts on being opened first), what that step has to say about
// another program's hold is kept back instead of shown: the action then
// tells it once, in the words of what it could not do. A step telling the
// hold in words of its own (the viewer's notice) still goes to the action.
// Works on the running action's route for its lifetime; outside an action
// nothing is kept. User-interface thread only.

namespace User {
class HeldBoxRoute;
}

namespace shell {

class HeldWordsKept {
 public:
  HeldWordsKept();
  ~HeldWordsKept();
  HeldWordsKept(const HeldWordsKept&) = delete;
  HeldWordsKept& operator=(const HeldWordsKept&) = delete;

  // Whether the step met the hold (told it or stopped for it).
  bool met() const;

 private:
  User::HeldBoxRoute* route_;
  bool keptBefore_ = false;
  bool metBefore_ = false;
};

}  // namespace shell
