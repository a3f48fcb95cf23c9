#include "platform/files/file_names.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <cerrno>

namespace files {
namespace {

// The counter of numbered names is a 16-bit number.
constexpr int kLastCounter = 32767;

// Nothing at all lies at the path: no file, folder, hidden file or link. A
// path that cannot be examined counts as taken.
bool nothingAt(const QString& path) {
  struct stat st;
  if (::lstat(QFile::encodeName(path).constData(), &st) == 0) return false;
  return errno == ENOENT || errno == ENOTDIR;
}

}  // namespace

QString UniqueFileName(const QString& path) { return UniqueFileName(path, {}); }

QString UniqueFileName(const QString& path, const std::function<bool(const QString&)>& alsoTaken) {
  // Any entry counts as taken, hidden files and folders too: a name handed
  // out here is written to, and must not be someone else's file.
  const auto free = [&alsoTaken](const QString& name) {
    return nothingAt(name) && !(alsoTaken && alsoTaken(name));
  };
  if (free(path)) return path;
  const QString extension = GetExtension(path);
  const QString base = path.left(path.size() - extension.size());
  for (int n = 1; n <= kLastCounter; ++n) {
    const QString candidate = base + '_' + QString::number(n).rightJustified(3, '0') + extension;
    if (free(candidate)) return candidate;
  }
  return {};
}

bool SameFile(const QString& a, const QString& b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
         ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

QString GetExtension(const QString& path) {
  const qsizetype dot = path.lastIndexOf('.');
  if (dot < 0 || path.lastIndexOf('/') > dot) return {};
  return path.mid(dot).toLower();
}

QString ProgramFolder() {
  QString path = QCoreApplication::applicationDirPath();
  if (path.size() > 1 && path.endsWith('/')) path.chop(1);
  return path;
}

}  // namespace files
