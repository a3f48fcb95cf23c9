/*
 * Gathers row counts by SQL on the open main database and file lengths from the file system, so no
 * sub database is opened to be measured. Query failures are absorbed: a failed count gives 0, and
 * a listing that breaks off keeps the bytes added so far, with the result still true.
 */
#include "database/database_info.h"

#include <QDir>
#include <QFileInfo>

#include "foundations/file_operations.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/user_utilities.h"

namespace database {

namespace {

// The statement has to name its result CNT, since the value is read by that alias.
qint64 countRows(const QString& sql) {
  try {
    dao::Recordset rs = g_dbMain.openRecordset(sql);
    if (rs.eof()) return 0;
    return rs.value(QStringLiteral("CNT")).toLongLong();
  } catch (...) {
    return 0;
  }
}

// Only absolute paths count: a relative one would depend on the current
// folder, which moves.
bool existsAt(const QString& path) {
  return QDir::isAbsolutePath(path) && FileOperations::FileExists(path);
}

}  // namespace

bool DatabaseInfo(qint64& nSize, qint64& nDocs, qint64& nFolders) {
  if (g_sOpenDatabase.isEmpty()) {
    nSize = 0;
    nDocs = 0;
    return false;
  }
  nFolders = countRows(QStringLiteral("SELECT COUNT(ID) AS CNT FROM FOLDERS WHERE ISFOLDER"));
  nDocs = countRows(QStringLiteral("SELECT COUNT(ID) AS CNT FROM FOLDERS WHERE NOT ISFOLDER"));
  nSize = QFileInfo(g_sOpenDatabase).size();
  try {
    dao::Recordset rs = g_dbMain.openRecordset(QStringLiteral("SELECT DATABASE FROM DATABASES"));
    for (; !rs.eof(); rs.moveNext()) {
      const QString stored = User::NullToString(rs.value(QStringLiteral("DATABASE")));
      // With the main database in /a, a stored /gone/Scan_2.pdb gives /a/Scan_2.pdb. An empty name
      // would leave just the folder, hence the test on the name before this path is tried.
      const QString beside = FileOperations::GetParentDir(g_sOpenDatabase) + QLatin1Char('/') +
                             FileOperations::GetFileName(stored);
      if (existsAt(stored)) {
        nSize += QFileInfo(stored).size();
      } else if (!FileOperations::GetFileName(stored).isEmpty() && existsAt(beside)) {
        nSize += QFileInfo(beside).size();
      } else {
        User::WriteLog(
            QStringLiteral("Sub database '") + stored + QStringLiteral("' was not found"), true,
            LOG_ERROR);
      }
    }
  } catch (...) {
  }
  return true;
}

}  // namespace database
