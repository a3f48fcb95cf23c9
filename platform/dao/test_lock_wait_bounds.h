#pragma once
// The lock wait's bounds a test sets for itself: the earlier ones come back
// when the scope ends, however it ends (a failed ASSERT returns early), so
// that no later test of the same program waits by them.

#include "platform/dao/lock_wait.h"

namespace daotest {

class ScopedLockWaitBounds {
 public:
  explicit ScopedLockWaitBounds(const dao::LockWaitBounds& bounds) {
    dao::setLockWaitBounds(bounds);
  }
  ~ScopedLockWaitBounds() { dao::setLockWaitBounds(saved_); }
  ScopedLockWaitBounds(const ScopedLockWaitBounds&) = delete;
  ScopedLockWaitBounds& operator=(const ScopedLockWaitBounds&) = delete;

 private:
  const dao::LockWaitBounds saved_ = dao::lockWaitBounds();
};

}  // namespace daotest
