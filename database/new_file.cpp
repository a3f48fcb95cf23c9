/*
 * Builds a file completely under a temporary name and moves it to its real name as the last step,
 * so a failed write leaves the destination untouched. The temporary sits in the destination's
 * folder because a rename cannot cross file systems. Until the move succeeds, it is removed
 * automatically.
 */
#include "database/new_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>

namespace database {

namespace {

// Renames without replacing; falls back to a hard link on file systems
// without that rename (both fail when the name is taken).
int renameNoReplace(const QByteArray& from, const QByteArray& to) {
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno == EEXIST) return 58;
  if (errno != EINVAL && errno != ENOSYS) return 75;
  if (::link(from.constData(), to.constData()) != 0) return errno == EEXIST ? 58 : 75;
  ::unlink(from.constData());
  return 0;
}

}  // namespace

int writeNewFile(const QString& path, Placement placement,
                 const std::function<bool(QFile&)>& write) {
  const QFileInfo target(path);
  const QDir folder = target.absoluteDir();
  if (!folder.exists()) return 76;
  // Saves writing a file that cannot be placed; the name may still be taken meanwhile, which
  // renameNoReplace catches. isSymLink is needed because exists() is false for a link whose target
  // is missing.
  if (placement == Placement::NeverOver && (target.exists() || target.isSymLink())) return 58;
  QTemporaryFile temp(folder.filePath(QStringLiteral(".sortavo-XXXXXX.part")));
  if (!temp.open()) return 75;
  if (!write(temp) || !temp.flush()) return 61;
  temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                      QFileDevice::ReadOther);
  const QByteArray from = QFile::encodeName(temp.fileName());
  const QByteArray to = QFile::encodeName(target.absoluteFilePath());
  temp.close();
  int rc = 0;
  if (placement == Placement::Replace) {
    rc = ::rename(from.constData(), to.constData()) == 0 ? 0 : 75;
  } else {
    rc = renameNoReplace(from, to);
  }
  if (rc == 0) temp.setAutoRemove(false);
  return rc;
}

}  // namespace database
