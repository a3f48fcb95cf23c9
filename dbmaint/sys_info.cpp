/*
 * Asks the system for a file's length and a file system's free space, trying statvfs before
 * statfs.
 */
#include "dbmaint/sys_info.h"

#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <QFile>
#include <QFileInfo>

#include "dbmaint/file_operations.h"

namespace dbmaint::SysInfo {

std::int64_t SafeFileLen(const QString& path) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.isFile()) return 0;
  return info.size();
}

std::int64_t GetDiskFreeBytes(const QString& path) {
  const QString root = FileOperations::GetRootPath(path);
  struct statvfs st {};
  if (!root.isEmpty() && ::statvfs(QFile::encodeName(root).constData(), &st) == 0) {
    // f_bavail leaves out the blocks reserved for root; f_bfree in the fallback counts them, so
    // that figure can be larger.
    return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
  }
  // Its -1 passes through when both calls fail, so a negative result means unknown, not full.
  return static_cast<std::int64_t>(GetDiskFreeBytesLegacy(path));
}

double GetDiskFreeBytesLegacy(const QString& path) {
  const QString root = FileOperations::GetRootPath(path);
  struct statfs st {};
  if (root.isEmpty() || ::statfs(QFile::encodeName(root).constData(), &st) != 0 ||
      st.f_bsize <= 0) {
    return -1;
  }
  return static_cast<double>(st.f_bfree) * static_cast<double>(st.f_bsize);
}

}  // namespace dbmaint::SysInfo
