/*
 * Answers questions about paths and files from the file system itself, and builds safe, unique and
 * temporary names. The process's current folder is shared state: DirExists tests a folder by
 * entering it, so functions that call it can move the current folder, and MakePath puts it back
 * afterwards. The temporary folder is remembered between calls but checked again on each use.
 * Failures come back as plain values, such as false, an empty string or a fallback path, and no
 * messages are shown.
 */
#include "foundations/file_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cerrno>

#include "platform/files/file_names.h"

namespace FileOperations {
namespace {

// Names that start with a dot count as hidden and are left out, as are folders and devices.
bool isNormalFile(const QFileInfo& info) {
  return info.isFile() && !info.fileName().startsWith('.');
}

// "*" any run of characters, "?" any one character; everything else, "["
// included, stands for itself. Iterative, so no pattern can make it recurse.
bool wildcardMatch(const QString& pattern, const QString& name) {
  // Whole code points are compared, so "?" matches a character such as an emoji that takes two
  // QChars.
  const QList<uint> p = pattern.toUcs4();
  const QList<uint> n = name.toUcs4();
  qsizetype pi = 0, ni = 0, starAt = -1, resumeAt = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && p[pi] == n[ni]))) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      // The star first stands for nothing; its place and the current place in the name are kept
      // for a later retry.
      starAt = pi++;
      resumeAt = ni;
    } else if (starAt >= 0) {
      // On a mismatch the latest star takes in one more character and matching resumes just after
      // it. With "*ab" and "aab", "b" fails against the second "a", the star takes the first "a",
      // and "ab" then fits.
      pi = starAt + 1;
      ni = ++resumeAt;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

QString withoutTrailingSlash(QString path) {
  if (path.size() > 1 && path.endsWith('/')) path.chop(1);
  return path;
}

// Empty until GetTempDir first fills it; DirExists refuses an empty path, so the first call goes
// on to look for a folder.
QString& cachedTempDir() {
  static QString folder;
  return folder;
}

}  // namespace

bool FileExists(const QString& path) {
  if (path.isEmpty()) return false;
  const qsizetype slash = path.lastIndexOf('/');
  const QString name = path.mid(slash + 1);
  // A path that ends in a slash names no file.
  if (name.isEmpty()) return false;
  if (!name.contains('*') && !name.contains('?')) return isNormalFile(QFileInfo(path));
  const QString folder = slash < 0    ? QStringLiteral(".")
                         : slash == 0 ? QStringLiteral("/")
                                      : path.left(slash);
  // Without QDir::Hidden and QDir::System: no dot files, devices or pipes.
  QDirIterator entries(folder, QDir::Files | QDir::NoDotAndDotDot);
  while (entries.hasNext()) {
    entries.next();
    if (wildcardMatch(name, entries.fileName()) && isNormalFile(entries.fileInfo())) return true;
  }
  return false;
}

// Succeeds only for a folder the process can enter, and leaves that folder as the current one,
// against which later relative paths are resolved.
bool DirExists(const QString& path) { return !path.isEmpty() && QDir::setCurrent(path); }

// Anything that cannot be examined, such as an empty path or a missing file, counts as read-only.
// The owner's write bit is tested separately because access() lets a privileged user write
// regardless of it.
bool IsReadOnly(const QString& path) {
  if (path.isEmpty()) return true;
  const QByteArray native = QFile::encodeName(path);
  struct stat st;
  if (::stat(native.constData(), &st) != 0) return true;
  if ((st.st_mode & S_IWUSR) == 0) return true;
  return ::access(native.constData(), W_OK) != 0;
}

// Characters are replaced one for one, so the length stays the same: "a/b:c" becomes "a#b#c".
QString SafeFileName(const QString& text) {
  static const QString unsafe = QStringLiteral("\\/*?<>|:\"");
  QString safe = text;
  for (QChar& c : safe) {
    if (unsafe.contains(c)) c = '#';
  }
  return safe;
}

QString UniqueFileName(const QString& path) { return files::UniqueFileName(path); }

bool SameFile(const QString& a, const QString& b) { return files::SameFile(a, b); }

namespace {

bool deviceOf(const QString& path, dev_t& device) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
  device = st.st_dev;
  return true;
}

}  // namespace

// Finds the top folder of the file system that holds the path, with a slash at its end. If
// /media/disk is a mount, /media/disk/new/a gives "/media/disk/" even when "new" does not exist
// yet. Relative paths give an empty string.
QString GetRootPath(const QString& path) {
  if (!path.startsWith('/')) return {};
  QString place = QDir::cleanPath(path);
  dev_t device{};
  // Parts that do not exist yet are dropped until something is found whose device can be read.
  while (!deviceOf(place, device)) {
    if (place == QStringLiteral("/")) return {};
    place = QFileInfo(place).path();
  }
  // Climb while the parent lies on the same file system.
  while (place != QStringLiteral("/")) {
    const QString parent = QFileInfo(place).path();
    dev_t parentDevice{};
    if (!deviceOf(parent, parentDevice) || parentDevice != device) break;
    place = parent;
  }
  return place.endsWith('/') ? place : place + '/';
}

QString GetExtension(const QString& path) { return files::GetExtension(path); }

QString GetFileName(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }

QString GetParentDir(const QString& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return {};
  if (slash == 0) return QStringLiteral("/");
  return path.left(slash);
}

QString GetTempFile(const QString& folder, const QString& prefix) {
  const QString start = folder.endsWith('/') ? folder : folder + '/';
  if (!folder.isEmpty()) {
    // The first three characters of the prefix, made safe so that a prefix
    // such as "../" cannot lead out of the folder.
    const QString head = start + SafeFileName(prefix.left(3));
    // Starts at a random number and is shared by later calls; it wraps round after FFFF, and 0 is
    // skipped.
    static quint16 next = static_cast<quint16>(QRandomGenerator::global()->generate());
    for (int attempt = 0; attempt < 0xFFFF; ++attempt) {
      const quint16 unique = next++;
      if (unique == 0) continue;
      const QString name =
          head + QString::number(unique, 16).toUpper().rightJustified(4, '0') + ".tmp";
      // O_EXCL makes the check and the creation one step, so two processes cannot get the same
      // name. The empty file stays in place to hold the name for the caller.
      const int fd = ::open(QFile::encodeName(name).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) {
        ::close(fd);
        return name;
      }
      if (errno != EEXIST) break;  // no such folder, or not ours to write
    }
  }
  return UniqueFileName(start + "vmtrovtmp.tmp");
}

QString GetTempDir() {
  QString& cache = cachedTempDir();
  // The remembered folder may have been removed since the last call, so it is tested again before
  // use.
  if (DirExists(cache)) return cache;
  const QString system = QDir::tempPath();
  if (DirExists(system)) {
    cache = withoutTrailingSlash(system);
  } else if (DirExists(QStringLiteral("/tmp"))) {
    cache = QStringLiteral("/tmp");
  } else {
    cache = GetAppPath();
  }
  return cache;
}

QString GetWindowsDir() {
  const QString settings = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (DirExists(settings)) return withoutTrailingSlash(settings);
  return QDir::homePath();
}

QString GetAppPath() { return files::ProgramFolder(); }

void MakePath(const QString& path) {
  if (GetRootPath(path).isEmpty()) return;
  // Kept because each DirExists below that succeeds changes the current folder.
  const QString previous = QDir::currentPath();
  QString built = QStringLiteral("/");
  for (const QString& part : path.split('/', Qt::SkipEmptyParts)) {
    built += part + '/';
    // Only missing levels are created, from the top down, and the first one that cannot be made
    // ends the work. Levels made before that stay, and the caller is not told.
    if (!DirExists(built) && !QDir().mkdir(built)) break;
  }
  QDir::setCurrent(previous);
}

}  // namespace FileOperations
