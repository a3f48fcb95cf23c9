// Stored files: marking a document as one, and opening or exporting it.

#include "database/c_blob.h"
#include "database/main_store.h"
#include "database/store_transaction.h"
#include "foundations/document_file_name.h"
#include "foundations/file_operations.h"
#include "foundations/format_ids.h"
#include "foundations/log_writer.h"
#include "foundations/private_temp.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/sys_operations.h"
#include "foundations/user_utilities.h"
#include "platform/dao/dao_error.h"
#include "platform/ui/message_box.h"

namespace database {

bool MainStore::StoreFileAsBlob(qint32 id, const QString& Source, const QString& Template1) {
  if (!FileOperations::FileExists(Source)) return false;
  // A document's own row is marked in a write of its own; a row still to
  // come (an import's) gets the mark with its other values, and nothing
  // holds the main database here.
  const QString row = QStringLiteral("SELECT * FROM FOLDERS WHERE ID = ?1");
  if (!g_dbMain.openRecordset(row, {QVariant(id)}).eof()) {
    StoreTransaction mark(g_dbMain);
    dao::Recordset folder = g_dbMain.openRecordset(row, {QVariant(id)});
    if (!folder.eof()) {
      folder.edit();
      folder.setValue(QStringLiteral("TEMPLATE1"), Template1);
      folder.update();
      folder.close();
      mark.commit();
    }
  }
  // The sub database is held from here on, while the file is read into it.
  beginPictureWrite(id);
  dao::Recordset picture =
      g_dbSub.openRecordset(QStringLiteral("SELECT * FROM PICTURES WHERE ID = ?1"), {QVariant(id)});
  if (!picture.eof()) {
    User::WriteLog(QStringLiteral("Sub database entry [") + QString::number(id) +
                       QStringLiteral("] already exits."),
                   true, LOG_ERROR);
  }
  picture.close();
  User::WriteLog(QStringLiteral("Save document: read file as binary large object file"));
  const qint64 stored = CBlob().ReadBLOB(id, Source);
  // A failure answers its error's number, negated.
  if (stored < 0) saveError_ = int(-stored);
  return stored > 0;
}

bool MainStore::OpenDocument(qint32 nId, QString& sFilename) {
  subDatabaseHeld_ = false;
  User::WriteLog(QStringLiteral("Open document [") + QString::number(nId) + QStringLiteral("]"));
  dao::Recordset rs = g_dbMain.openRecordset(
      QStringLiteral("SELECT NAME, TEMPLATE1 FROM FOLDERS WHERE ID = ?1"), {QVariant(nId)});
  if (rs.eof()) {
    User::WriteLog(QStringLiteral("Unhandled error: missing vital information"), true, LOG_ERROR);
    return false;
  }
  const bool viewing = sFilename.isEmpty();
  // A file written only to be viewed goes into the process's own folder,
  // which goes when the program ends.
  const QString viewFolder = viewing ? PrivateTemp::Folder() : QString();
  QString name =
      viewing ? (viewFolder.isEmpty() ? FileOperations::GetTempDir() : viewFolder) +
                    QLatin1Char('/') +
                    FileOperations::DocumentFileName(
                        User::NullToString(rs.value(QStringLiteral("NAME"))),
                        FileOperations::kTempFileNameRules)
              : sFilename;
  name = FileOperations::UniqueFileName(name);
  QString extension;
  if (!User::FormatIdToExtension(User::NullToString(rs.value(QStringLiteral("TEMPLATE1"))),
                                 extension)) {
    return false;
  }
  rs.close();
  if (extension != FileOperations::GetExtension(name)) {
    name = FileOperations::UniqueFileName(name + extension);
  }
  if (name.isEmpty()) return false;
  if (LoadPicture(nId)) {
    User::WriteLog(
        QStringLiteral("Sub database containing document could not be opened; continue load."),
        true, LOG_ERROR);
    // Nothing to read when no sub database is open at all, nor from one
    // another program holds: its box has told why.
    if (!g_dbSub.isOpen() || subDatabaseHeld_) return false;
  }
  try {
    dao::Recordset picture = g_dbSub.openRecordset(
        QStringLiteral("SELECT PICTURE FROM PICTURES WHERE ID = ?1"), {QVariant(nId)});
    if (picture.eof()) {
      User::WriteLog(QStringLiteral("Unhandled error: object not found"), true, LOG_ERROR);
      return false;
    }
  } catch (const dao::DaoError& e) {
    // Held from just after the sub database was opened.
    if (!e.held()) throw;
    tellSubDatabaseHeld(g_sOpenSubDatabase);
    return false;
  }
  User::WriteLog(QStringLiteral("Create temporary file: ") + name);
  qint64 written = CBlob().WriteBLOB(nId, name, true);
  if (written == -58) {
    // Someone took the name meanwhile: another free one, still never over it.
    name = FileOperations::UniqueFileName(name);
    written = name.isEmpty() ? -58 : CBlob().WriteBLOB(nId, name, true);
  }
  if (written < 0) {
    User::WriteLog(QStringLiteral("An error occured while writing file."), true, LOG_ERROR);
    return false;
  }
  sFilename = name;
  if (!viewing) return FileOperations::FileExists(name);
  if (!FileOperations::FileExists(name)) {
    User::WriteLog(QStringLiteral("Unhandled error: No object was written (file does not exist)"),
                   true, LOG_ERROR);
    ui::MsgBox(QStringLiteral("Error opening requested document!"), QMessageBox::NoIcon,
               QMessageBox::Ok);
    return false;
  }
  SysOperations::SetReadOnly(name, true);
  User::WriteLog(QStringLiteral("Open document using foreign application"));
  SysOperations::OpenTempFileAndDelete(name);
  return true;
}

}  // namespace database
