#pragma once
// While one step of an action runs for the sake of another (the folder a
// pop-up item acts on being opened first), what that step has to say about
// another program's hold is kept back instead of shown: the action then
// tells it once, in the words of what it could not do. A step telling the
// hold in words of its own (the viewer's notice) still goes to the action.
// Installs itself as the route for its lifetime. User-interface thread only.

#include <QString>

#include "foundations/held_box_route.h"

namespace shell {

class HeldWordsKept : public User::HeldBoxRoute {
 public:
  HeldWordsKept();
  ~HeldWordsKept() override;
  HeldWordsKept(const HeldWordsKept&) = delete;
  HeldWordsKept& operator=(const HeldWordsKept&) = delete;

  void Tell(const QString& notDone, QWidget* over) override;
  bool Met() const override;
  bool Claim() override;
  void NoteMet() override;

  // Whether the step met the hold (told it or stopped for it).
  bool met() const { return met_; }

 private:
  HeldBoxRoute* outer_;
  bool met_ = false;
};

}  // namespace shell
