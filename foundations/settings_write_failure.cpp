/*
 * Finds a reason, as text, why a settings file cannot be written. SettingsWriteFailure tries it
 * out, going from the file itself to its folder and then to a trial file, and returns the first
 * error met. SettingsRoomFailure writes nothing and only compares a byte count with the limits in
 * force.
 */
#include "foundations/settings_write_failure.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Registry {

namespace {

// The nearest folder on the file's path that stands: a write makes the
// missing ones.
QFileInfo standingFolder(const QFileInfo& file) {
  QFileInfo folder(file.absolutePath());
  // For /a/b/c/x.conf with only /a present, this climbs from /a/b/c to /a. The root is its own
  // parent, which ends the loop.
  while (!folder.exists() && folder.absoluteFilePath() != folder.absolutePath())
    folder = QFileInfo(folder.absolutePath());
  return folder;
}

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

QString SettingsWriteFailure(const QString& settingsFile) {
  const QFileInfo file(settingsFile);
  if (file.isDir()) return QStringLiteral("it is a folder");
  if (file.exists()) {
    QFile opened(settingsFile);
    // ReadWrite does not truncate, so the present settings survive the check.
    if (!opened.open(QIODevice::ReadWrite)) return opened.errorString();
  }
  const QFileInfo folder = standingFolder(file);
  if (!folder.isDir()) return QStringLiteral("'%1' is not a folder").arg(folder.absoluteFilePath());
  // A write replaces the file by a new one beside it.
  QTemporaryFile trial(folder.absoluteFilePath() + QStringLiteral("/.settings-trial-XXXXXX"));
  if (!trial.open()) return trial.errorString();
  // Written past Qt's buffer, which passes over a write cut short.
  const QByteArray block(4096, '\n');
  // A file of 10000 bytes gives 14096 to write: three blocks of 4096, then 1808. A missing file
  // has size 0 and still gets one block.
  for (qint64 left = file.size() + block.size(); left > 0;) {
    const ssize_t written = ::write(trial.handle(), block.constData(),
                                    size_t(std::min<qint64>(left, block.size())));
    // After EINTR nothing is subtracted, so the same piece is tried again.
    if (written < 0 && errno != EINTR) return systemText(errno);
    if (written > 0) left -= written;
  }
  // Every trial passed, so no more exact reason is known.
  return QStringLiteral("the file system refused the write");
}

QString SettingsRoomFailure(const QString& settingsFile, qint64 bytes) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < rlim_t(bytes))
    return systemText(EFBIG);
  struct statvfs space {};
  const QByteArray folder = QFile::encodeName(standingFolder(QFileInfo(settingsFile)).absoluteFilePath());
  // Ten available blocks of 4096 hold 40960 bytes, too few for 50000. If the query itself fails,
  // the file counts as fitting.
  if (::statvfs(folder.constData(), &space) == 0 &&
      qint64(space.f_bavail) * qint64(space.f_frsize) < bytes)
    return systemText(ENOSPC);
  return {};
}

}  // namespace Registry
