/*
 * Derives file names by working on the path's text; only UniqueFileName looks at the disk.
 */
#include "dbmaint/file_operations.h"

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

// The extension comes back in lower case: if "/a/Log.TXT" exists, the next name tried is
// "/a/Log_001.txt". Another program can still take the name before the caller creates the file.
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

QString GetParentDir(const QString& path) {
  QString rest = path.left(path.size() - GetFileName(path).size());
  if (!rest.isEmpty() && rest.endsWith('/')) rest.chop(1);
  return rest;
}

QString LogFileNameFor(const QString& databasePath) {
  // Takes the extension from the name alone, so "/a.b/Main" gives "/a.b/Main.log".
  const QString ext = GetExtension(GetFileName(databasePath));
  return databasePath.left(databasePath.size() - ext.size()) + ".log";
}

}  // namespace dbmaint::FileOperations
