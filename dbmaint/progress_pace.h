#pragma once
// The pace of a check's progress window. Its labels are laid out again and
// the window repainted on every update, which takes longer than checking a
// document: shown for every one, the window was a large part of the check's
// time. The check still pumps events after every document, so Cancel is
// answered as before.

#include <QElapsedTimer>

namespace dbmaint {

class ProgressPace {
 public:
  explicit ProgressPace(int milliseconds = 100) : milliseconds_(milliseconds) {}
  // True on the first call, then at most once every interval.
  bool Due() {
    if (shown_.isValid() && shown_.elapsed() < milliseconds_) return false;
    shown_.start();
    return true;
  }

 private:
  int milliseconds_;
  QElapsedTimer shown_;
};

}  // namespace dbmaint
