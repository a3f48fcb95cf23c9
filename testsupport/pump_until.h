#pragma once
// Test helper: waits for a condition while this process keeps delivering its
// Qt events and its window messages (the channel library's window takes its
// messages from both).

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

#include "platform/winmsg/winmsg.h"

namespace testsupport {

// True once done() holds; false when `ms` passed first. The default is
// generous: a busy machine only makes a passing wait longer.
inline bool pumpUntil(const std::function<bool()>& done, int ms = 60000) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents();
    winmsg::ProcessMessages(5);
  }
  return true;
}

}  // namespace testsupport
