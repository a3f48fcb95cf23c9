#include "dbmaint/file_operations.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <limits>

namespace dbmaint::FileOperations {

QString GetExtension(const QString& path) {
  const qsizetype dot = path.lastIndexOf('.');
  return dot < 0 ? QString() : path.mid(dot).toLower();
}

QString UniqueFileName(const QString& path) {
  const QString ext = GetExtension(path);
  const QString base = path.left(path.size() - ext.size());
  QString candidate = path;
  for (std::int32_t counter = 1; FileExists(candidate); ++counter) {
    if (counter > std::numeric_limits<std::int16_t>::max()) return {};
    candidate = base + '_' + QString::number(counter).rightJustified(3, '0') + ext;
  }
  return candidate;
}

namespace {

bool deviceOf(const QString& path, dev_t& device) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
  device = st.st_dev;
  return true;
}

}  // namespace

QString GetRootPath(const QString& path) {
  if (!path.startsWith('/')) return {};
  QString place = QDir::cleanPath(path);
  dev_t device{};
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

QString GetParentDir(const QString& path) {
  QString rest = path.left(path.size() - GetFileName(path).size());
  if (!rest.isEmpty() && rest.endsWith('/')) rest.chop(1);
  return rest;
}

QString LogFileNameFor(const QString& databasePath) {
  const QString ext = GetExtension(GetFileName(databasePath));
  return databasePath.left(databasePath.size() - ext.size()) + ".log";
}

}  // namespace dbmaint::FileOperations
