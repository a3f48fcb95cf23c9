// Compaction of one file and of every file of the open archive, through the
// companion's worker. A compacted copy counts only when the worker ended
// without error and the copy opens with the password and passes SQLite's
// integrity check; it then replaces the file through the checked
// replacement the program's own compaction uses, so the folder holds one
// good version of the file at every moment.

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>

#include "database/archive_passwords.h"
#include "database/file_replacement.h"
#include "dbmaint/c_database.h"
#include "dbmaint/companion.h"
#include "dbmaint/file_operations.h"
#include "dbmaint/globals.h"
#include "dbmaint/sys_info.h"
#include "dbmaint/tools.h"
#include "foundations/lanuage.h"
#include "foundations/user_utilities.h"
#include "platform/dao/database.h"
#include "platform/dao/dutch_collation.h"
#include "platform/files/library_loader.h"
#include "platform/ui/message_box.h"

namespace dbmaint {
namespace {

constexpr std::int64_t kReserveBytes = 52428800;  // left free beyond the file's length
constexpr int kWorkerPollMs = 5;                  // rest between two looks at the worker

// "#,### KB" of a byte count in whole kilobytes (" KB" under one).
QString kilobytes(std::int64_t bytes) {
  const std::int64_t kb = bytes / 1024;
  return (kb == 0 ? QString() : QLocale(QLocale::English).toString(qlonglong(kb))) + " KB";
}

// SQLite's own integrity check of a file, read only: true for "ok".
bool passesIntegrityCheck(const QString& path) {
  sqlite3* db = nullptr;
  bool ok = false;
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    dao::detail::registerDutchCollation(db);  // the indexes' text order
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      ok = text && std::strcmp(text, "ok") == 0;
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return ok;
}

// The compacted copy opens with the password and SQLite finds it sound.
bool soundCopy(const QString& path) {
  try {
    dao::Database copy =
        dao::Database::open(path, false, true, archive::connectString(g_sDatabasePassword));
    copy.close();
  } catch (const dao::DaoError&) {
    return false;
  }
  return passesIntegrityCheck(path);
}

}  // namespace

std::int64_t CDatabase::FreeBytes(const QString& path) const {
  return m_FreeBytes ? m_FreeBytes(path) : SysInfo::GetDiskFreeBytes(path);
}

bool CDatabase::CompactSingle(const QString& sPath) {
  const QString prefix = QStringLiteral("Compact: ");
  if (sPath.isEmpty() || !FileOperations::FileExists(sPath)) {
    Tools::WriteLog(prefix + sPath + " does not exist!");
    return false;
  }
  // Read-only by its mode (through a link, its target's): a root user's
  // writable open would not stop the replacement.
  if (FileOperations::IsReadOnly(sPath)) {
    Tools::WriteLog(prefix + sPath + " is read-only and is not compacted");
    return false;
  }
  // What a replacement cut short left beside the file.
  archive::RemoveLeftoverReplacement(sPath);
  const QString root = FileOperations::GetRootPath(sPath);
  const std::int64_t free = FreeBytes(sPath);
  const std::int64_t length = SysInfo::SafeFileLen(sPath);
  // Unknown free space (-1) counts as too little.
  if (free < 0 || length > free - kReserveBytes) {
    if (m_bShowErrors) {
      const std::int64_t missing = length + kReserveBytes - std::max<std::int64_t>(free, 0);
      ui::MsgBox(Lanuage::FormatText(Tools::LoadResString(75),
                                     {root, kilobytes(missing), FileOperations::GetFileName(sPath)}),
                 QMessageBox::Warning, QMessageBox::Ok, Tools::LoadResString(83),
                 QMessageBox::NoButton, owner_);
    }
    Tools::WriteLog(prefix + sPath + ": not enough free disk space!");
    return false;
  }
  // A file another program has open is left alone; the exclusive open also
  // rolls back what a crash left in its journal.
  try {
    dao::Database trial =
        dao::Database::open(sPath, true, false, archive::connectString(g_sDatabasePassword));
    trial.close();
  } catch (const dao::DaoError& e) {
    Tools::WriteLog(prefix + sPath + " cannot be opened alone: " + e.description() + " (" +
                    QString::number(e.number()) + ")");
    return false;
  }
  const QString destination = FileOperations::UniqueFileName(sPath + ".compacted");
  if (destination.isEmpty()) {
    Tools::WriteLog(prefix + "Unable to compact " + sPath);
    return false;
  }
  const std::optional<archive::FileStamp> stamp = archive::StampOf(sPath);

  std::int32_t state = -1;
  {
    LoadedLibrary companion(QString::fromLatin1(kCompanionLibrary));
    const auto enableLog = companion.function<EnableLogFn>("EnableLog");
    const auto compact = companion.function<CompactFn>("Compact");
    const auto threadState = companion.function<GetThreadStateFn>("GetThreadState");
    const auto disableLog = companion.function<DisableLogFn>("DisableLog");
    if (!enableLog || !compact || !threadState || !disableLog) {
      Tools::WriteLog(prefix + "Unable to compact " + sPath);
      return false;
    }
    enableLog(g_sLogFileName.toUtf8().constData());
    compact(sPath.toUtf8().constData(), destination.toUtf8().constData(),
            g_sDatabasePassword.toUtf8().constData());
    state = threadState();
    Tools::WriteLog(QString::number(state));
    // Events flow while the worker runs, with a rest between two looks.
    while (state == -1) {
      QCoreApplication::processEvents();
      QThread::msleep(kWorkerPollMs);
      state = threadState();
    }
    disableLog();
  }

  const auto unable = [&] {
    QFile::remove(destination);
    Tools::WriteLog(prefix + "Unable to compact " + sPath);
    return false;
  };
  if (state != 0 || !FileOperations::FileExists(destination) || !soundCopy(destination)) {
    return unable();
  }
  // Replaced only when the file is still what the copy was made from.
  if (const auto failure = archive::ReplaceFileWith(sPath, destination, stamp)) {
    Tools::WriteLog(prefix + sPath + ": " + *failure);
    return unable();
  }
  QFile::remove(destination);
  Tools::WriteLog(prefix + sPath + " compacted successfully");
  return true;
}

bool CDatabase::CompactAll() {
  if (!Connected(m_AdoCnMain)) return false;
  Disconnect(m_AdoCnPdb);
  bool result = true;
  QStringList paths;
  try {
    ado::Recordset rows;
    rows.open(QStringLiteral("SELECT * FROM DATABASES"), m_AdoCnMain, ado::CursorType::Static,
              ado::LockType::ReadOnly);
    for (; !rows.eof(); rows.moveNext()) paths << User::NullToString(rows.value(QStringLiteral("DATABASE")));
    rows.close();
  } catch (const dao::DaoError& e) {
    Tools::WriteLog("Compact: " + e.description() + " (" + QString::number(e.number()) + ")");
    result = false;
  }
  // Each stored path as it stands; one failure does not stop the others.
  // Only the archive's own files are rewritten: a file in another folder or
  // behind a link is left as it is.
  for (const QString& path : paths) {
    if (FileOperations::FileExists(path) && !InsideArchiveFolder(path)) {
      Tools::WriteLog("Compact: " + path + " lies outside the archive's folder or behind a link and is not compacted");
      result = false;
      continue;
    }
    result = CompactSingle(path) && result;
  }
  const QString connect = m_AdoCnMain->ConnectionString;
  const QString mainPath = MainDatabaseName();
  Disconnect(m_AdoCnMain);
  const bool mainResult = CompactSingle(mainPath);
  m_AdoCnMain = OpenConnection(connect);
  return result && mainResult;
}

}  // namespace dbmaint
