#include "foundations/private_temp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundations/file_operations.h"

namespace PrivateTemp {
namespace {

constexpr char kPrefix[] = "sortavo-";

QString& folderPath() {
  static QString path;
  return path;
}

// The start time of a process in clock ticks since boot (field 22 of
// /proc/<pid>/stat), so that a number taken again by another process does
// not keep a dead one's folder; "" when the process does not run.
QString startTimeOf(long pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return {};
  const QByteArray line = stat.readAll();
  // The command name in brackets may hold spaces; fields follow its end.
  const qsizetype close = line.lastIndexOf(')');
  if (close < 0) return {};
  const QList<QByteArray> fields = line.mid(close + 2).split(' ');
  // Field 3 (state) is the first after the name; 22 is the 20th from there.
  return fields.size() > 19 ? QString::fromLatin1(fields[19]) : QString();
}

bool runs(long pid, const QString& startTime) {
  if (pid <= 0) return false;
  if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) return false;
  const QString now = startTimeOf(pid);
  // Without /proc only the number can tell; then the folder stays.
  if (now.isEmpty()) return !QDir(QStringLiteral("/proc/self")).exists();
  return now == startTime;
}

int removeOne(const char* path, const struct stat*, int flag, struct FTW*) {
  // Whatever cannot go stays; the walk goes on with the rest.
  if (flag == FTW_DP) {
    ::rmdir(path);
  } else {
    ::unlink(path);
  }
  return 0;
}

// The process that made the folder; a forked child that ends leaves it.
pid_t& owner() {
  static pid_t pid = 0;
  return pid;
}

void removeAtExit() {
  if (owner() == ::getpid()) Remove();
}

void removeTree(const QString& folder) { RemoveTree(folder); }

// Frees `name` in the folder: what this process left there goes (a file or
// a link, not followed; a folder with its contents).
bool freeName(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0) return errno == ENOENT;
  if (S_ISDIR(st.st_mode)) {
    removeTree(path);
  } else {
    ::unlink(native.constData());
  }
  return ::lstat(native.constData(), &st) != 0 && errno == ENOENT;
}

}  // namespace

QString Folder() {
  QString& path = folderPath();
  struct stat st {};
  if (!path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
      st.st_uid == ::geteuid())
    return path;
  const QString root = FileOperations::GetTempDir();
  static bool firstUse = true;
  if (firstUse) {
    firstUse = false;
    RemoveStale(root);
    std::atexit(removeAtExit);
  }
  const long pid = long(::getpid());
  QByteArray pattern = QFile::encodeName(root + QLatin1Char('/') + QLatin1String(kPrefix) +
                                         QString::number(pid) + QLatin1Char('-') + startTimeOf(pid) +
                                         QStringLiteral("-XXXXXX"));
  if (::mkdtemp(pattern.data()) == nullptr) {
    path.clear();
    return {};
  }
  path = QFile::decodeName(pattern);
  owner() = ::getpid();
  return path;
}

QString FreshPath(const QString& name) {
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") ||
      name == QLatin1String("."))
    return {};
  const QString folder = Folder();
  if (folder.isEmpty()) return {};
  const QString path = folder + QLatin1Char('/') + name;
  return freeName(path) ? path : QString();
}

QString NewFile(const QString& prefix) {
  const QString folder = Folder();
  if (folder.isEmpty()) return {};
  const QString path = FileOperations::GetTempFile(folder, prefix);
  // GetTempFile's last resort is a free name it did not create: no file of
  // ours, so none at all.
  return QFileInfo(path).isFile() && !QFileInfo(path).isSymLink() ? path : QString();
}

QString WriteNewFile(const QString& name, const QByteArray& bytes) {
  const QString path = FreshPath(name);
  if (path.isEmpty()) return {};
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  const char* data = bytes.constData();
  qint64 left = bytes.size();
  bool ok = true;
  while (ok && left > 0) {
    const ssize_t n = ::write(fd, data, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) {
      data += n;
      left -= n;
    }
  }
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(native.constData());
    return {};
  }
  return path;
}

void RemoveTree(const QString& folder) {
  struct stat st {};
  const QByteArray native = QFile::encodeName(folder);
  if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  ::nftw(native.constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

void Remove() {
  QString& path = folderPath();
  if (path.isEmpty()) return;
  removeTree(path);
  path.clear();
}

int RemoveStale(const QString& tempRoot) {
  static const QRegularExpression name(QStringLiteral("^%1(\\d+)-(\\d*)-.{6}$").arg(QLatin1String(kPrefix)));
  const QDir root(tempRoot);
  int removed = 0;
  for (const QString& entry : root.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System)) {
    const QRegularExpressionMatch m = name.match(entry);
    if (!m.hasMatch()) continue;
    const QString path = root.filePath(entry);
    if (path == folderPath()) continue;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    if (runs(m.captured(1).toLong(), m.captured(2))) continue;
    removeTree(path);
    ++removed;
  }
  return removed;
}

}  // namespace PrivateTemp
