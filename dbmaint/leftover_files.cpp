/*
 * Works out the leftover names from the database path, unlinks those present, then has an orphan
 * journal removed as well. The result names only files that really went.
 */
#include "dbmaint/leftover_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "database/file_replacement.h"

namespace dbmaint::LeftoverFiles {

QStringList NamesBeside(const QString& databasePath) {
  // An empty path would otherwise yield a bare ".compacted" in the working folder.
  if (databasePath.isEmpty()) return {};
  const QString compacted = databasePath + QStringLiteral(".compacted");
  return {compacted, archive::JournalPath(compacted), archive::ReplacementTempPath(databasePath)};
}

QStringList RemoveBeside(const QString& databasePath) {
  QStringList removed;
  for (const QString& name : NamesBeside(databasePath)) {
    const QByteArray native = QFile::encodeName(name);
    struct stat st {};
    // lstat describes a link itself, so a link to a folder is not skipped as a folder.
    if (::lstat(native.constData(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    if (::unlink(native.constData()) == 0) removed << name;
  }
  if (archive::RemoveOrphanJournal(databasePath)) removed << archive::JournalPath(databasePath);
  return removed;
}

}  // namespace dbmaint::LeftoverFiles
