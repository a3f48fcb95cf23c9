/*
 * Notes signal dispositions and this thread's signal mask, and later restores what differs for the
 * kept signals. The first KeptSignals on a thread takes the notes and enters itself in
 * t_outermost; nested ones take none and restore from the outermost's when they go. Nested objects
 * must therefore go before the outermost, as scoped locals do.
 */
#include "platform/scanner/kept_signals.h"

#include <pthread.h>

namespace scanner {
namespace {

bool sameMask(const sigset_t& a, const sigset_t& b) {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigismember(&a, sig) != sigismember(&b, sig)) return false;
  }
  return true;
}

bool sameAction(const struct sigaction& a, const struct sigaction& b) {
  // sa_handler and sa_sigaction share their storage; SA_SIGINFO says which
  // one is meant, and the flags are compared anyway.
  const bool sameHandler = (a.sa_flags & SA_SIGINFO) ? a.sa_sigaction == b.sa_sigaction
                                                      : a.sa_handler == b.sa_handler;
  return sameHandler && a.sa_flags == b.sa_flags && sameMask(a.sa_mask, b.sa_mask);
}

// The outermost KeptSignals alive on this thread.
thread_local const KeptSignals* t_outermost = nullptr;

}  // namespace

KeptSignals::KeptSignals() : outer_(t_outermost) {
  if (outer_) return;
  t_outermost = this;
  for (size_t i = 0; i < std::size(kKeptSignals); ++i) {
    noted_[i] = ::sigaction(kKeptSignals[i], nullptr, &actions_[i]) == 0;
  }
  // With a null new set the call changes nothing and only reads the mask.
  maskNoted_ = ::pthread_sigmask(SIG_SETMASK, nullptr, &mask_) == 0;
}

KeptSignals::~KeptSignals() {
  (outer_ ? outer_ : this)->putBack();
  if (!outer_) t_outermost = nullptr;
}

void KeptSignals::putBack() const noexcept {
  for (size_t i = 0; i < std::size(kKeptSignals); ++i) {
    // Without a successful read the entry is still zeroed, and putting it back would set the
    // default action.
    if (!noted_[i]) continue;
    struct sigaction now {};
    if (::sigaction(kKeptSignals[i], nullptr, &now) == 0 && sameAction(now, actions_[i])) continue;
    ::sigaction(kKeptSignals[i], &actions_[i], nullptr);
  }
  if (!maskNoted_) return;
  sigset_t now;
  if (::pthread_sigmask(SIG_SETMASK, nullptr, &now) != 0) return;
  sigset_t block, unblock;
  sigemptyset(&block);
  sigemptyset(&unblock);
  bool change = false;
  // Only the kept signals are compared, so other changes to the mask stay. A SIGTERM that was open
  // and is blocked now goes into unblock.
  for (const int sig : kKeptSignals) {
    const int was = sigismember(&mask_, sig);
    if (sigismember(&now, sig) == was) continue;
    sigaddset(was ? &block : &unblock, sig);
    change = true;
  }
  if (!change) return;
  ::pthread_sigmask(SIG_BLOCK, &block, nullptr);
  ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
}

}  // namespace scanner
