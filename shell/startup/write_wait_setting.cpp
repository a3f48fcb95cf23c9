/*
 * Turns the lock-wait module's verdict on the environment variable into at most one error line per
 * call.
 */
#include "shell/startup/write_wait_setting.h"

#include <limits>

#include "foundations/log_writer.h"
#include "platform/dao/lock_wait.h"

namespace shell {

void LogUnusableWriteWait() {
  const dao::WriteWaitVariable variable = dao::writeWaitVariable();
  if (!variable.set || variable.usable) return;
  // Both numbers are looked up when logging: the upper limit is int's maximum, 2147483647, and the
  // wait is the one in force.
  User::WriteLog(
      QStringLiteral("SORTAVO_WRITE_WAIT_MS \"%1\" is not a number of milliseconds from 0 "
                     "to %2 and is ignored: a write waits %3 ms for another program.")
          .arg(variable.text)
          .arg(std::numeric_limits<int>::max())
          .arg(dao::lockWaitBounds().writeMs),
      true, LOG_ERROR);
}

}  // namespace shell
