#pragma once
// The environment's SORTAVO_WRITE_WAIT_MS, which sets how long a write waits
// for another program's lock (platform/dao/lock_wait.h): a value the
// program cannot use is ignored, and the log says so.

namespace shell {

// Logs, in red, a SORTAVO_WRITE_WAIT_MS that is set but unusable, with the
// wait kept instead. Nothing for an unset or usable one. Call after the
// log header.
void LogUnusableWriteWait();

}  // namespace shell
