#include "shell/held_words_kept.h"

#include "foundations/held_box_route.h"

namespace shell {

HeldWordsKept::HeldWordsKept() : route_(User::CurrentHeldBoxRoute()) {
  if (route_ == nullptr) return;
  metBefore_ = route_->KeptMet();
  keptBefore_ = route_->KeepWords(true);
}

HeldWordsKept::~HeldWordsKept() {
  if (route_ != nullptr) route_->KeepWords(keptBefore_);
}

// A hold met by an earlier kept step of the same action is not this one's.
bool HeldWordsKept::met() const {
  return route_ != nullptr && route_->KeptMet() && !metBefore_;
}

}  // namespace shell
