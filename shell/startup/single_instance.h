#pragma once
// "Another instance runs": a lock per user and per program, held for the
// life of the process. The kernel drops it when the holder ends, so a program
// that crashed never blocks the next start.

#include <QString>

namespace shell {

class SingleInstanceLock {
 public:
  // Takes the lock `<folder>/<program>.lock` (the user's runtime folder by
  // default). Never blocks.
  explicit SingleInstanceLock(const QString& program, const QString& folder = QString());
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // True when this process holds the lock.
  bool held() const { return fd_ >= 0; }
  // True only when another process holds it. A lock that cannot be made at
  // all (no folder, a foreign file in the way) does not stop the program.
  bool anotherInstanceRuns() const { return anotherRuns_; }

 private:
  int fd_ = -1;
  bool anotherRuns_ = false;
};

}  // namespace shell
