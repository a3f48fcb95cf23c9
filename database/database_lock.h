#pragma once
// Whether a database file can be opened for writing now: a trial open with
// the archive's password, asked before the real open.

#include <QString>

namespace SysOperations {

// True exactly when a shared open with the version-5 password fails with
// 3051: the file is held exclusively elsewhere or may not be written.
bool IsDatabaseLocked(const QString& databaseFile);

// The engine error of that trial open (shared, read-write, version-5
// password, closed again at once): 0 when it opened, 3051 locked, 3031 the
// password does not fit, 3343 or 3049 not a database or damaged, ... The
// caller decides on it before its real open.
int DatabaseTrialOpenError(const QString& databaseFile);

}  // namespace SysOperations
