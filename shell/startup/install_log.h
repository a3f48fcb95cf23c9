#pragma once
// Removes from the installer's log (Install.log in the program folder) every
// line naming the default database or scanner driver files, so that an
// uninstall driven by that log leaves them in place.

#include <QString>

namespace User {

// Works on `programFolder`/Install.log through Install.tmp beside it. The
// cleaned copy replaces the log in one rename; when the copy cannot be made
// the log stays as it was.
void FixInstallLog(const QString& programFolder);
void FixInstallLog();  // in the program folder

}  // namespace User
