/*
 * Opens a per-program lock file and takes a non-blocking flock on it in the constructor, then
 * keeps the descriptor open until the destructor closes it and so frees the lock.
 */
#include "shell/startup/single_instance.h"

#include <QDir>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace shell {

SingleInstanceLock::SingleInstanceLock(const QString& program, const QString& folder) {
  QString dir = folder;
  if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath() + "/sortavo-" + QString::number(::getuid());
  QDir().mkpath(dir);
  const QByteArray path = (dir + "/" + program + ".lock").toLocal8Bit();
  // O_CLOEXEC keeps programs started from this one from inheriting the descriptor and holding the
  // lock on.
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Read errno before close, which may change it. Only EWOULDBLOCK means a rival holder.
    anotherRuns_ = errno == EWOULDBLOCK;
    ::close(fd);
    return;
  }
  fd_ = fd;
}

SingleInstanceLock::~SingleInstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace shell
