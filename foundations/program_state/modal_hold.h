#pragma once
// Around a modal dialog or question whose answer goes on to change the
// archive. While it is up events run: without the busy state the command
// server would run a queued command (OPENDB, NEWDB) meanwhile, and the answer
// would land in another archive, on whatever row has the same id there.
//
// The hold takes the busy state's flag for its scope, unless it is set
// already (then it is left alone, and so is the caller's clear), and notes
// which opening of the main archive is in use, so that the caller can check
// before it writes. The window itself is not disabled: the modal window
// keeps its input from the main window already, and the main window's
// focus stays where it was. User-interface thread only.

#include <cstdint>

namespace shell {

class ModalHold {
 public:
  ModalHold();
  ~ModalHold();
  ModalHold(const ModalHold&) = delete;
  ModalHold& operator=(const ModalHold&) = delete;

  // Gives the busy state back now (when this hold took it).
  void Release();
  // The main archive was neither opened nor closed since the hold began: the
  // one open then (if any) is still the one in use.
  bool SameArchive() const;

 private:
  std::uint64_t session_;
  bool took_;
};

}  // namespace shell
