#pragma once
// The threads a SANE backend starts for a frame. Backends built on SANE's
// thread helper read on a thread of their own and, once the frame's last
// byte is read, stop it with an asynchronous cancel before joining it. A
// cancel that lands while that thread is still freeing its buffer leaves
// the C library's allocator lock taken, and the join then waits for good.
// The cancel comes inside the read that returns the frame's last byte.
// Letting the thread end on its own first closes that window: we note the
// backend's threads at sane_start, read a frame of known length up to one
// byte short of its end, and wait a while for them to be gone before
// reading that byte.
//
// The backend starts its reader from inside sane_start, on the thread that
// calls it, and a new thread takes its name from the thread that starts it.
// So the calling thread goes by a name of its own during sane_start, and
// the backend's threads are the new ones that bear it. Threads the rest of
// the program starts meanwhile (recognition, an import, Qt's or a library's
// pools) are started by other threads and keep other names: waiting for
// them would only run the wait to its limit.
//
// A scan given up before its frame's end (an empty feeder, a jam, the
// user's cancel far from the end) leaves the reader writing the rest into
// its pipe, which the backend no longer reads. SANE's cancel then closes
// that pipe, which wakes the reader into its way out, and cancels it there;
// a lock it holds at that moment (the allocator's, the loader's) stays
// taken, and the next user of it (the backend's unloading at the session's
// end) waits for good. So before the cancel, what such a reader writes is
// read and dropped until it has written its frame and ended.

#include <chrono>
#include <set>

namespace scanner {

// The kernel's ids of this process's threads now.
std::set<long> ThreadsOfThisProcess();

class BackendThreads {
 public:
  // The name the calling thread goes by during sane_start; the backend's
  // threads keep it, which also shows them as SANE's in a debugger.
  static constexpr char kStartName[] = "sane_start";

  // Calls `start` (sane_start) on this thread and notes the threads it
  // starts there. Under the SANE lock: one start at a time.
  template <class Start>
  auto start(Start&& start) {
    const Starting starting(*this);
    return start();
  }
  // True once every thread noted as started has ended; false when one is
  // still there after `limit`.
  bool waitEnded(std::chrono::milliseconds limit) const;
  // Reads and drops what a thread noted as started is blocked writing into
  // a pipe, until every one has ended; false when one is still there after
  // `limit`.
  bool drainUntilEnded(std::chrono::milliseconds limit) const;
  bool any() const { return !started_.empty(); }

 private:
  // Names the calling thread kStartName for its lifetime, and notes the
  // threads that came meanwhile under that name when it ends.
  class Starting {
   public:
    explicit Starting(BackendThreads& threads);
    ~Starting();
    Starting(const Starting&) = delete;
    Starting& operator=(const Starting&) = delete;

   private:
    BackendThreads& threads_;
    char name_[16] = {};
    bool renamed_ = false;
  };

  std::set<long> before_;
  std::set<long> started_;
};

}  // namespace scanner
