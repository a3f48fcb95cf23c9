#pragma once
// Inside the scanner layer: SANE is not thread-safe, and a page may be read
// on a worker thread while the user-interface thread lists devices. Every
// call into SANE holds this lock (a caller then waits for the page), taken
// through a SaneCall.

#include <mutex>

#include "platform/scanner/kept_signals.h"

namespace scanner {
std::recursive_mutex& saneLock();

// What every entry into SANE holds: the lock, and the termination signals'
// handling kept (kept_signals.h), put back before the lock is let go.
class SaneCall {
 public:
  SaneCall() : lock_(saneLock()) {}

 private:
  std::lock_guard<std::recursive_mutex> lock_;
  KeptSignals kept_;  // after the lock: made under it, gone before it
};
}  // namespace scanner
