// Opening and locating the sub database of a document.

#include <QDir>
#include <QFileInfo>

#include "database/archive_passwords.h"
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
#include "platform/ui/message_box.h"

namespace database {

namespace {

// FormatText fills the placeholders from args in order, so a text fetched under a number must take
// the same arguments as the default given here.
QString text(int number, const char* defaultText, const QVariantList& args = {}) {
  return Lanuage::FormatText(Lanuage::GetText(number, QString::fromUtf8(defaultText)), args);
}

QString unableToLoadTitle() { return text(1076, "Unable to load..."); }

// The "# KB" of a file length: no digits for 0.
QString kilobytes(const QString& path) {
  // Integer division rounds down: 2047 bytes give "1 KB", while 1023 bytes give 0 and so only "
  // KB".
  const qint64 kb = QFileInfo(path).size() / 1024;
  return (kb == 0 ? QString() : QString::number(kb)) + QStringLiteral(" KB");
}

}  // namespace

MainStore::MainStore(MainStoreNeighbours neighbours) : n_(std::move(neighbours)) {}

// Without a callback errors are shown; only a callback that returns false silences the boxes that
// ask here.
bool MainStore::showErrors() const { return !n_.showErrors || n_.showErrors(); }

void MainStore::setState() {
  if (n_.setState) n_.setState();
}

void MainStore::clearUndo() {
  if (n_.clearUndo) n_.clearUndo();
}

bool MainStore::OpenSubDatabase(const QString& path) {
  // Comes before the IsReadOnly test below, so that test sees the file as it stands after this
  // attempt to make it writable.
  SysOperations::SetReadOnly(path, false);
  // The comparison is by text. An equal path keeps the open sub database, which is then neither
  // closed nor opened again; another spelling of the same file takes the full route.
  const bool alreadyOpen = !g_sOpenSubDatabase.isEmpty() && path == g_sOpenSubDatabase;
  if (!alreadyOpen) DAOImpl::DBClosePicbase();
  bool readOnly = FileOperations::IsReadOnly(path) || g_bReadOnlyDatabase;
  // A locked file is not refused but opened read-only. For the sub database already open the test
  // is skipped, and readOnly then only decides the log line further down.
  if (!alreadyOpen) readOnly = readOnly || SysOperations::IsDatabaseLocked(path);
  if (!alreadyOpen) {
    const int rc = DAOImpl::DBOpenPicbase(path, readOnly, readOnly || ReaderEdition,
                                          archive::connectString(archive::PasswordRole::Version5));
    // The previous sub database is closed by now and is not brought back on failure. The three
    // codes are tested before the held flag, so a file counts as held only when its error is none
    // of them.
    if (rc != 0) {
      User::WriteLog(QStringLiteral("Error opening sub database: ") + QString::number(rc));
      if (rc == dao::err::WrongPassword) {
        ui::MsgBox(text(1170, "The sub database '%s' could not be opened. Wrong version.", {path}),
                   QMessageBox::Critical, QMessageBox::Ok, unableToLoadTitle());
      } else if (rc == dao::err::CannotOpenDatabase || rc == dao::err::UnrecognizedFormat) {
        if (showErrors()) {
          ui::MsgBox(text(840,
                          "The sub database (%s) you are trying to open is not a valid sub "
                          "database or is corrupt.",
                          {FileOperations::GetFileName(path)}),
                     QMessageBox::Critical, QMessageBox::Ok,
                     QStringLiteral("Error opening sub database..."));
        }
      } else if (DAOImpl::DBLastPicbaseError().held) {
        // Not broken: another program has it for the moment.
        tellSubDatabaseHeld(path);
      } else {
        ui::MsgBox(text(1171, "The sub database '%s' could not be opened. Code %s", {path, rc}),
                   QMessageBox::Critical, QMessageBox::Ok, unableToLoadTitle());
      }
      return false;
    }
  }
  User::WriteLog(QStringLiteral("Open sub database ") + g_sOpenSubDatabase + QStringLiteral("  [") +
                     kilobytes(g_sOpenSubDatabase) + QStringLiteral("]"),
                 false);
  if (readOnly || ReaderEdition) User::WriteLog(QStringLiteral("(ReadOnly)"), false);
  User::WriteLog(QString(), true);
  return true;
}

// The flag and the log line do not depend on showErrors, so a run with its boxes off still leaves
// a trace. LoadPicture calls this too, for a sub database that was open before another program
// took hold of it.
void MainStore::tellSubDatabaseHeld(const QString& path) {
  subDatabaseHeld_ = true;
  User::WriteLog(QStringLiteral("Sub database '") + path +
                     QStringLiteral("' cannot be opened now: another program holds it."),
                 true, LOG_ERROR);
  // A run that tells it itself (recognition) has switched the loaders'
  // boxes off.
  if (showErrors()) {
    User::ShowDatabaseInUse(QStringLiteral("The sub database '%1' cannot be opened now.")
                                .arg(QDir::toNativeSeparators(path)));
  }
}

// Goes from the document's FOLDERS row to its DATABASES row, puts a missing DATABASES row back if
// it may write, then opens the file found and has its location stored. bForceRemove deletes
// nothing here: when the link stays missing it skips the question, so the FOLDERS row is left
// alone.
bool MainStore::LocateSubDatabase(qint32 id, bool bForceRemove) {
  // A reader or a read-only main database never relinks, rewrites or deletes.
  const bool readOnly = g_bReadOnlyDatabase || ReaderEdition;
  // Declared outside the try so the handler at the end can name the file; it is still empty there
  // if the failure came before the path was worked out.
  QString path;
  const auto corrupt = [] {
    ui::MsgBox(text(1172, "Dit document is corrupt"), QMessageBox::NoIcon, QMessageBox::Ok);
    return false;
  };
  try {
    // Kept as a lambda because it runs twice, before and after the repair. The join is empty both
    // when the FOLDERS row is missing and when only the DATABASES row is, so the block below has
    // to tell the two apart.
    const auto link = [id] {
      return g_dbMain.openRecordset(
          QStringLiteral("SELECT d.DATABASE AS DATABASE, d.ID AS ID FROM FOLDERS f, DATABASES d "
                         "WHERE f.DATABASEID = d.ID AND f.ID = ?1"),
          {QVariant(id)});
    };
    dao::Recordset rs = link();
    if (rs.eof()) {
      qint32 subId = 0;
      bool haveRow = false;
      // If this query cannot be opened, haveRow stays false, no repair is tried and the second
      // lookup decides.
      try {
        dao::Recordset folder = g_dbMain.openRecordset(
            QStringLiteral("SELECT DATABASEID FROM FOLDERS WHERE ID = ?1"), {QVariant(id)});
        haveRow = !folder.eof();
        // A null DATABASEID becomes 0 through toInt and is therefore reported as corrupt, like a
        // stored 0.
        if (haveRow) subId = folder.value(QStringLiteral("DATABASEID")).toInt();
      } catch (...) {
      }
      // No sub database at all: nothing to relink, and no row 0 is made up.
      if (haveRow && subId == 0) return corrupt();
      if (haveRow && !readOnly) {
        const QString shortPath = archive::subDatabasePath(g_sOpenDatabase, subId);
        try {
          // Looked at and repaired in one write: another program may repair
          // it at the same time.
          StoreTransaction repair(g_dbMain);
          dao::Recordset row = g_dbMain.openRecordset(
              QStringLiteral("SELECT * FROM DATABASES WHERE ID = ?1"), {QVariant(subId)});
          // Another program may have added the row after the join was read. It is then given the
          // derived path instead of a second row being inserted under the same ID.
          if (row.eof()) {
            row.addNew();
            row.setValue(QStringLiteral("ID"), subId);
            row.setValue(QStringLiteral("DATABASE"), shortPath);
            row.update();
          } else {
            g_dbMain.execute(QStringLiteral("UPDATE DATABASES SET DATABASE = ?1 WHERE ID = ?2"),
                             {shortPath, QVariant(subId)});
          }
          row.close();
          // An exception on the way here skips the commit and is swallowed below, so a failed
          // repair shows only in the lookup that follows coming back empty.
          repair.commit();
        } catch (...) {
        }
      }
      // Runs whether or not a repair was made. A missing FOLDERS row, a read-only run or a failed
      // repair leaves it empty again and leads into the branch below.
      rs = link();
    }
    if (rs.eof()) {
      User::WriteLog(QStringLiteral("Rare critical error: document link not found..."), true,
                     LOG_ERROR);
      if (readOnly || bForceRemove || !showErrors()) return false;
      const QString question =
          text(767, "A critical error occurred while linking the database.") + QLatin1Char('\r') +
          text(768, "This document is probably not linked to a sub database.") +
          QStringLiteral("\r\r") + text(769, "Delete this document?");
      if (ui::MsgBox(question, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No,
                     text(805, "Error...")) == QMessageBox::Yes) {
        // Takes away only the FOLDERS row; no picture row is touched. The method returns false
        // after either answer, since there is still nothing to open.
        g_dbMain.execute(QStringLiteral("DELETE FROM FOLDERS WHERE ID = ?1"), {QVariant(id)});
      }
      return false;
    }
    const qint32 subId = rs.value(QStringLiteral("ID")).toInt();
    // The join matched on this ID, so 0 can only come from a DATABASES row that itself has ID 0.
    if (subId == 0) return corrupt();
    // A row that keeps its path has its pictures there, whatever stands at
    // the derived name.
    const QVariant storedPath = rs.value(QStringLiteral("DATABASE"));
    // Serves only the log line about a kept location; the file to open is chosen by
    // subDatabaseFile, which is also given the stored path.
    const QString derived = archive::subDatabasePath(g_sOpenDatabase, subId);
    path = archive::subDatabaseFile(g_sOpenDatabase, subId,
                                    storedPath.isNull() ? QString() : storedPath.toString());
    // Tested before OpenSubDatabase, because that closes the current sub database before it tries
    // the new one.
    if (!FileOperations::FileExists(path)) {
      ui::MsgBox(text(1075, "Unable to open sub database. The file '%s' was not found!", {path}),
                 QMessageBox::Critical, QMessageBox::Ok, unableToLoadTitle());
      return false;
    }
    const bool result = OpenSubDatabase(path);
    // The path is handed on for storing only after it has opened. What comes of the storing is at
    // most logged and does not change the result, as the sub database is open either way.
    if (result && !readOnly) {
      switch (archive::StoreLocationInPassing(subId, path)) {
        case archive::StoredLocation::NoRow:
          User::WriteLog(QStringLiteral("Failed to update location because of a database error."),
                         true, LOG_ERROR);
          break;
        case archive::StoredLocation::KeptApart:
          // The row's own file was opened; what stands at the derived name
          // may be a stray, which only the maintenance tool sorts out.
          User::WriteLog(QStringLiteral("Location kept: ") + storedPath.toString() +
                         QStringLiteral(" is another file than ") + derived);
          break;
        default:
          break;
      }
    }
    return result;
  } catch (const dao::DaoError& e) {
    User::WriteLog(QStringLiteral("Error while opening sub databse '") + path +
                       QStringLiteral("' [") + QString::number(e.number()) + QStringLiteral("]"),
                   true, LOG_ERROR);
    // The log line above is written in any case; the box is left out for a read-only main database
    // and when errors are silenced.
    if (!g_bReadOnlyDatabase && showErrors()) {
      User::ShowWarning(text(771, "An error occurred while opening the sub database."), QString(),
                        e.number());
    }
    return false;
  }
}

// True means that the document's sub database is open and its row has a PICTURE that is not null.
// The picture itself is not loaded; that is left to the caller.
bool MainStore::OpenPicbase(qint32 PictureID, bool ForceRemove) {
  if (!LocateSubDatabase(PictureID, ForceRemove)) {
    User::WriteLog(QStringLiteral("Document was not found or the database could not be loaded."),
                   true, LOG_ERROR);
    // Leaves no other document's sub database open after a failed lookup. The two failures further
    // down keep it open, since there it is the document's own.
    DAOImpl::DBClosePicbase();
    return false;
  }
  // Has no try around it on purpose of its callers: a DaoError passes through, and LoadPicture
  // relies on that to recognise a sub database held by another program.
  dao::Recordset rs = g_dbSub.openRecordset(
      QStringLiteral("SELECT PICTURE FROM PICTURES WHERE ID = ?1"), {QVariant(PictureID)});
  if (rs.eof()) {
    ui::MsgBox(
        text(1156, "Het document is niet gevonden in de subdatabase '%s'", {g_sOpenSubDatabase}),
        QMessageBox::NoIcon, QMessageBox::Ok, text(667, "Fout..."));
    User::WriteLog(QStringLiteral("Document entry was not found in sub database '") +
                       g_sOpenSubDatabase + QLatin1Char('\''),
                   true, LOG_ERROR);
    return false;
  }
  // Tests for null only; a value of zero length passes and is left to the loader.
  if (rs.field(QStringLiteral("PICTURE")).isNull()) {
    ui::MsgBox(text(1157, "Er is geen inhoud voor dit document gevonden in de subdatabase '%s'",
                    {g_sOpenSubDatabase}),
               QMessageBox::NoIcon, QMessageBox::Ok, text(667, "Fout..."));
    User::WriteLog(QStringLiteral("Document entry contains no data in sub database '") +
                       g_sOpenSubDatabase + QLatin1Char('\''),
                   true, LOG_ERROR);
    return false;
  }
  return true;
}

}  // namespace database
