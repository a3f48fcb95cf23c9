#pragma once
// The termination signals' handling kept across calls into a SANE backend.
// How a signal is handled belongs to the whole process, and backends change
// it for their readers: SANE's test backend sets SIGTERM to its default
// action in its reader thread, others install handlers of their own there.
// The program's handlers (SIGTERM, SIGINT and SIGHUP end it cleanly) would
// be gone after a scan, and the next such signal would kill it outright.
//
// A KeptSignals notes the dispositions of these signals, and whether the
// calling thread blocks them, when it is made, and puts back whatever
// changed when it goes. One made while another lives on the same thread
// keeps that one's notes instead: a change a reader made between two calls
// of a scan is not taken for the program's. The layer keeps them around
// every entry into SANE and each start and read of a page; at a scan's end
// it waits for the backend's reader threads to be gone before the last
// restore, so a reader that starts or ends late cannot change them after
// it. While a reader runs, its change holds until the layer's call returns
// (the first read of a page's bytes at the latest).

#include <signal.h>

#include <iterator>

namespace scanner {

inline constexpr int kKeptSignals[] = {SIGTERM, SIGINT, SIGHUP};

class KeptSignals {
 public:
  KeptSignals();
  ~KeptSignals();
  KeptSignals(const KeptSignals&) = delete;
  KeptSignals& operator=(const KeptSignals&) = delete;

 private:
  // Puts back each disposition and blocking that differs from the notes.
  void putBack() const noexcept;

  const KeptSignals* outer_ = nullptr;  // the notes kept, when not ours
  struct sigaction actions_[std::size(kKeptSignals)] = {};
  bool noted_[std::size(kKeptSignals)] = {};
  sigset_t mask_{};
  bool maskNoted_ = false;
};

}  // namespace scanner
