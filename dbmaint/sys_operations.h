#pragma once
// Opening a file or address with its program, and the larger or smaller of
// two values. User-interface thread.

#include <QString>

#include "foundations/sys_operations.h"
#include "foundations/user_utilities.h"

namespace dbmaint::SysOperations {

using ::SysOperations::FindAssociatedProgram;
using ::SysOperations::SetReadOnly;

// Not waiting: hands the file or web address to the desktop's opener
// (xdg-open) and returns. Waiting: starts the file's associated program with
// the file as its one argument and returns when it ends, the program's
// events running meanwhile (checked every 100 ms). A failure shows a warning
// box titled "Error..." with a number and a description.
void ShellOpenFile(const QString& file, bool wait);

// The larger (smaller) of two values; the second on a tie.
template <typename T>
T MaxValue(const T& a, const T& b) {
  return User::MaxValue(a, b);
}
template <typename T>
T MinValue(const T& a, const T& b) {
  return User::MinValue(a, b);
}

}  // namespace dbmaint::SysOperations
