#pragma once
// For tests: counts the waits for another connection's lock that begin on
// any thread while the scope lives, through the lock-wait hook, which it
// wraps: the hook the program installed (its windows painting meanwhile)
// still runs. A wait that begins is one the statement really waited;
// a statement that fails at once (its task's allowance spent) begins none.

#include <atomic>

#include "platform/dao/lock_wait.h"

namespace daotest {

class ScopedLockWaitCount {
 public:
  ScopedLockWaitCount() : saved_(dao::lockWaitHook()) {
    dao::setLockWaitHook([this](dao::LockWaitPhase phase) {
      if (phase == dao::LockWaitPhase::Started) ++begun_;
      if (saved_) saved_(phase);
    });
  }
  ~ScopedLockWaitCount() { dao::setLockWaitHook(saved_); }
  ScopedLockWaitCount(const ScopedLockWaitCount&) = delete;
  ScopedLockWaitCount& operator=(const ScopedLockWaitCount&) = delete;

  int begun() const { return begun_; }
  void reset() { begun_ = 0; }

 private:
  const dao::LockWaitHook saved_;
  std::atomic<int> begun_{0};
};

}  // namespace daotest
