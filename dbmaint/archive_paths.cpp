/*
 * Tests a path's form and file type on disk, then compares link-resolved folders.
 */
#include "dbmaint/archive_paths.h"

#include <QFileInfo>
#include <QStringList>

namespace dbmaint::ArchivePaths {

// isFile() follows links, so isSymLink() must reject them separately.
bool UsableFile(const QString& path) {
  if (!path.startsWith('/') || path.split('/').contains(QStringLiteral(".."))) return false;
  const QFileInfo info(path);
  return info.isFile() && !info.isSymLink();
}

// A link in the last component stays unresolved.
QString CanonicalFolder(const QString& path) {
  return QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
}

// Subfolders fail: with main /a/m.mdb, /a/x.pdb passes, /a/b/x.pdb does not.
bool InsideFolderOf(const QString& path, const QString& mainPath) {
  if (!UsableFile(path) || mainPath.isEmpty()) return false;
  const QString folder = CanonicalFolder(mainPath);
  return !folder.isEmpty() && CanonicalFolder(path) == folder;
}

}  // namespace dbmaint::ArchivePaths
