#pragma once
// The threads a SANE backend starts for a frame. Backends built on SANE's
// thread helper read on a thread of their own and, once the frame's last
// byte is read, stop it with an asynchronous cancel before joining it. A
// cancel that lands while that thread is still freeing its buffer leaves
// the C library's allocator lock taken, and the join then waits for good.
// The cancel comes inside the read that returns the frame's last byte.
// Letting the thread end on its own first closes that window: we note the
// process's threads around sane_start, read a frame of known length up to
// one byte short of its end, and wait a while for the new threads to be
// gone before reading that byte.

#include <chrono>
#include <set>

namespace scanner {

class BackendThreads {
 public:
  // Just before sane_start.
  void noteBefore();
  // Just after it: the threads that came since noteBefore are the frame's.
  void noteStarted();
  // True once every thread noted as started has ended; false when one is
  // still there after `limit`.
  bool waitEnded(std::chrono::milliseconds limit) const;
  bool any() const { return !started_.empty(); }

 private:
  std::set<long> before_;
  std::set<long> started_;
};

}  // namespace scanner
