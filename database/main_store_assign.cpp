// Choosing or creating the sub database of a new document.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>
#include <vector>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "database/dao_session.h"
#include "database/database_lock.h"
#include "database/main_store.h"
#include "database/store_transaction.h"
#include "database/stored_location.h"
#include "database/sub_database.h"
#include "foundations/file_operations.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/reader_edition.h"
#include "foundations/sys_operations.h"
#include "platform/dao/lock_wait.h"
#include "platform/ui/message_box.h"

namespace database {

namespace {

// A sub database of this size or more takes no new documents.
constexpr qint64 kFullSize = 671088640;

struct AssignError {
  int number;
  QString description;
  QString path;
};

QString version5() { return archive::connectString(archive::PasswordRole::Version5); }

// Takes away a new sub database whose row could not be written, and gives
// the file set aside for it (if any) its name back: no file is left that the
// list does not name, and nothing that was there before is lost. A recycled
// row was listed all along, so another program may have opened the new
// file under it meanwhile: then it stays, its pictures where the row says.
void removeUnlisted(const QString& created, const QString& setAside) {
  dao::Database alone;
  if (archive::mayHoldPictures(created, alone)) {
    User::WriteLog(QStringLiteral("The sub database '") + created +
                       QStringLiteral("' is in use by another program and stays"),
                   true, LOG_ERROR);
    return;
  }
  if (!QFile::remove(created)) {
    User::WriteLog(QStringLiteral("Unable to remove the unlisted sub database '") + created +
                       QLatin1Char('\''),
                   true, LOG_ERROR);
    return;
  }
  if (!setAside.isEmpty() && !QFile::rename(setAside, created))
    User::WriteLog(QStringLiteral("Unable to give '") + setAside +
                       QStringLiteral("' its name '") + created + QStringLiteral("' back"),
                   true, LOG_ERROR);
}

// Whether Databases row id's file (as stored, or at its own name) may hold
// pictures on their way to their rows, or is open anywhere. Asked inside the
// main database's write: mayHoldPictures waits for no other file's lock.
// When it is not, `holds` keep its files open exclusively, so that no
// program opens one before the row is taken and its file set aside.
bool mayBeInUse(qint32 id, const QString& stored, std::vector<dao::Database>& holds) {
  const QString derived = archive::subDatabasePath(g_sOpenDatabase, id);
  // Told before either file is held: telling opens them.
  const QString file = archive::subDatabaseFile(g_sOpenDatabase, id, stored);
  dao::Database derivedHold;
  if (archive::mayHoldPictures(derived, derivedHold)) return true;
  dao::Database fileHold;
  if (file != derived && archive::mayHoldPictures(file, fileHold)) return true;
  holds.push_back(derivedHold);
  holds.push_back(fileHold);
  return false;
}

}  // namespace

// The first listed sub database with room that opens; false when none.
bool MainStore::assignExisting(qint32& nDatabaseId) {
  std::vector<std::pair<qint32, QString>> candidates;
  try {
    dao::Recordset rs =
        g_dbMain.openRecordset(QStringLiteral("SELECT ID, DATABASE FROM DATABASES ORDER BY ID"));
    User::WriteLog(
        QStringLiteral("Searching first sub database with enough free space (< 640 MB)"));
    for (; !rs.eof(); rs.moveNext()) {
      candidates.emplace_back(rs.value(QStringLiteral("ID")).toInt(),
                              rs.value(QStringLiteral("DATABASE")).toString());
    }
  } catch (...) {
  }
  for (const auto& [id, stored] : candidates) {
    // The archive's own name for the row's file, beside the main database:
    // a path stored in the row never leads elsewhere.
    const QString path = archive::subDatabasePath(g_sOpenDatabase, id);
    // A row naming another file beside the main database has its pictures
    // there; what stands at its own name may be a stray, which the
    // maintenance tool sets aside with anything put into it.
    if (archive::storedFileStandsApart(g_sOpenDatabase, stored, id)) continue;
    const QFileInfo file(path);  // its exact name, no wildcards
    if (!file.isFile()) continue;
    if (file.size() >= kFullSize) continue;
    // A file another program holds is passed over, not a failure of the
    // task that files: its looks wait a read's bound of their own, apart
    // from the task's, so that the task still waits for the main database
    // and the file it takes instead.
    dao::LockWaitBudget look(dao::lockWaitBounds().readMs,
                             dao::LockWaitNesting::Apart);
    if (path != g_sOpenSubDatabase) {
      // Nothing about a file changes (its attribute, its key) before it
      // proved to be one of our picture databases.
      if (const int rc = archive::pictureDatabaseError(path); rc != 0) {
        User::WriteLog(QStringLiteral("Sub database '") + path +
                           QStringLiteral("' could not be opened (") + QString::number(rc) +
                           QStringLiteral("); trying the next one"),
                       true, LOG_ERROR);
        continue;
      }
    }
    SysOperations::SetReadOnly(path, false);
    if (FileOperations::IsReadOnly(path) || SysOperations::IsDatabaseLocked(path)) continue;
    if (path != g_sOpenSubDatabase) {
      if (n_.setSubDatabasePassword) {
        n_.setSubDatabasePassword(path, archive::password(archive::PasswordRole::Version4),
                                  archive::password(archive::PasswordRole::Version5));
      }
      const int rc = DAOImpl::DBOpenPicbase(path, false, false, version5());
      if (rc != 0) {
        // A file that does not open must not block every new document.
        User::WriteLog(QStringLiteral("Sub database '") + path +
                           QStringLiteral("' could not be opened (") + QString::number(rc) +
                           QStringLiteral("); trying the next one"),
                       true, LOG_ERROR);
        continue;
      }
      if (!ReaderEdition) archive::StoreLocationInPassing(id, path);
    } else if (!ReaderEdition) {
      archive::StoreLeftLocation();
    }
    nDatabaseId = id;
    return true;
  }
  return false;
}

// Recycles a Databases row no document refers to, or adds one, writes the
// new file from the template and opens it. Throws AssignError.
void MainStore::createSubDatabase(qint32& nDatabaseId) {
  QString path;
  // The file that stood under the new file's name, set aside by this call.
  QString setAside;
  try {
    // The rows are read and the choice written in one short write: another
    // program choosing at the same time finds this one's row when its turn
    // comes.
    StoreTransaction choice(g_dbMain);
    std::vector<std::pair<qint32, QString>> listed;
    {
      dao::Recordset all =
          g_dbMain.openRecordset(QStringLiteral("SELECT * FROM DATABASES ORDER BY ID"));
      for (; !all.eof(); all.moveNext()) {
        listed.emplace_back(all.value(QStringLiteral("ID")).toInt(),
                            all.value(QStringLiteral("DATABASE")).toString());
      }
    }
    nDatabaseId = -1;
    dao::Recordset row;
    // The files of the row taken, kept to this call alone until it is done.
    std::vector<dao::Database> holds;
    for (const auto& [id, stored] : listed) {
      dao::Recordset users = g_dbMain.openRecordset(
          QStringLiteral("SELECT DATABASEID FROM FOLDERS WHERE DATABASEID = ?1"), {QVariant(id)});
      if (!users.eof()) continue;
      // No row names it yet, but pictures go in before their rows: a file
      // that holds some, or that any program has open, may be a store's on
      // its way.
      if (mayBeInUse(id, stored, holds)) continue;
      row = g_dbMain.openRecordset(QStringLiteral("SELECT * FROM DATABASES WHERE ID = ?1"),
                                   {QVariant(id)});
      nDatabaseId = id;
      row.edit();
      break;
    }
    if (nDatabaseId == -1) {
      row = g_dbMain.openRecordset(QStringLiteral("SELECT * FROM DATABASES WHERE ID = NULL"));
      row.addNew();
      nDatabaseId = row.value(QStringLiteral("ID")).toInt();
    }
    path = archive::subDatabasePath(g_sOpenDatabase, nDatabaseId);
    const QFileInfo occupied(path);
    if (occupied.exists() || occupied.isSymLink()) {
      // Set aside by its name only: whatever it is keeps its attributes.
      const QString aside = FileOperations::UniqueFileName(path + QStringLiteral(".deleted"));
      if (aside.isEmpty() || !QFile::rename(path, aside)) {
        row.cancelUpdate();
        throw AssignError{75, QStringLiteral("Path/File access error"), path};
      }
      setAside = aside;
    }
    User::WriteLog(QStringLiteral("Creating new sub database: '") + path + QLatin1Char('\''));
    try {
      archive::writeTemplate(archive::Template::Pictures, path);
    } catch (const archive::TemplateWriteError& e) {
      row.cancelUpdate();
      throw AssignError{e.number(), e.description(), path};
    }
    // Open before its row is listed: another program that finds the row
    // finds the file in use, never an empty file free to set aside.
    const int rc = DAOImpl::DBOpenPicbase(path, false, false, version5());
    try {
      row.setValue(QStringLiteral("DATABASE"), path);
      row.update();
      row.close();
      choice.commit();
    } catch (const dao::DaoError&) {
      try {
        if (row.isOpen() && row.editMode() != dao::EditMode::None) row.cancelUpdate();
      } catch (const dao::DaoError&) {
      }
      choice.rollback();
      if (rc == 0) DAOImpl::DBClosePicbase();
      removeUnlisted(path, setAside);
      throw;
    }
    if (rc != 0) throw AssignError{rc, dao::DaoError::make(rc, path).description(), path};
  } catch (const dao::DaoError& e) {
    throw AssignError{e.number(), e.description(), path};
  }
}

bool MainStore::AssignSubDatabase(qint32& nDocumentId, qint32& nDatabaseId, bool bInitRow) {
  User::WriteLog(QStringLiteral("Assign sub database for new entry"));
  clearUndo();
  try {
    if (!assignExisting(nDatabaseId)) createSubDatabase(nDatabaseId);
    User::WriteLog(QStringLiteral("Initialising ") + g_sOpenSubDatabase);
    if (bInitRow) try {
      // Looked for and added in one write of the sub database.
      StoreTransaction init(g_dbSub);
      dao::Recordset rs = g_dbSub.openRecordset(
          QStringLiteral("SELECT ID, PICTURE, PATH FROM PICTURES WHERE ID = ?1"),
          {QVariant(nDocumentId)});
      if (rs.eof()) {
        rs.addNew();
        rs.setValue(QStringLiteral("ID"), nDocumentId);
        rs.update();
      }
      rs.close();
      init.commit();
    } catch (const dao::DaoError& e) {
      throw AssignError{e.number(), e.description(), g_sOpenSubDatabase};
    }
    User::WriteLog(QStringLiteral("Finished initialising"));
    return true;
  } catch (const AssignError& e) {
    User::WriteLog(QStringLiteral("Error: ") + e.description + QStringLiteral(" (") +
                       QString::number(e.number) + QStringLiteral(")"),
                   true, LOG_ERROR);
    if (e.number == dao::err::WrongPassword) {
      ui::MsgBox(
          Lanuage::FormatText(
              Lanuage::GetText(1170, QStringLiteral("Database could not be opened. Wrong version")),
              {e.path}),
          QMessageBox::NoIcon, QMessageBox::Ok);
    } else {
      User::ShowWarning(e.description, QString(), e.number);
    }
    return false;
  }
}

}  // namespace database
