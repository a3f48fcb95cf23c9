#pragma once
// One task of picture reads: showing one document, one export, one print,
// one mail. Another program may hold a sub database for minutes (a large
// write, a compaction); a task waits for it once in all, within the read's
// bound (dao::LockWaitBudget), and once one of its pictures was found held
// the viewer reads no further picture for it: the task has failed, and
// waiting again for each page would only freeze the window longer. Tasks
// nest; what an inner one finds held counts for the outer ones too.
// User-interface thread only; made on the stack while the viewer lives.

#include "platform/dao/lock_wait.h"

namespace viewer {

class MainViewer;

class PictureReads {
 public:
  explicit PictureReads(MainViewer& viewer);
  ~PictureReads();
  PictureReads(const PictureReads&) = delete;
  PictureReads& operator=(const PictureReads&) = delete;

  // Whether a read of the task found its file held by another program.
  bool held() const { return held_; }
  // Counts a read made outside the viewer (the stored bytes of a page, a
  // stored file) that found its file held.
  void noteHeld();

 private:
  friend class MainViewer;
  MainViewer& viewer_;
  PictureReads* outer_;
  dao::LockWaitBudget budget_;
  bool held_ = false;
};

}  // namespace viewer
