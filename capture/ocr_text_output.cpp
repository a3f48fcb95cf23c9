/*
 * Delivers recognised text to a row's CONTENT or to a new text file. For a file, ocrOutputFolder
 * settles the folder, ocrTextFilePath derives a free name in it from the row, and WriteOcrTextFile
 * creates it. The name is found free but not reserved, so the exclusive creation has the last
 * word. Errors while writing the file or storing the text are logged and returned as false, while
 * a database error during naming passes to the caller.
 */
#include "capture/ocr_text_output.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "database/document_kind.h"
#include "foundations/file_operations.h"
#include "foundations/log_writer.h"
#include "foundations/private_temp.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

namespace capture {

namespace {

// The line runs on into the next log line, as the driver's own lines do.
void logOutputError(const QString& description, int number) {
  User::WriteLog(QStringLiteral("OCR: Error processing output: ") + description +
                     QStringLiteral(" (") + QString::number(number) + QLatin1Char(')'),
                 false, LOG_INFO);
}

}  // namespace

QString ocrOutputFolder(int exportMode, const QString& sPath, const QString& exportFolder,
                        const std::function<void(const QString&, const QString&)>& cannotMake) {
  QString folder;
  if (exportMode != 0) {
    User::WriteLog(QStringLiteral("OCR: Export format identifier: 0"), true, LOG_INFO);
    folder = sPath.isEmpty() ? exportFolder : sPath;
  } else {
    // Texts only shown go to the process's own folder, where no other user
    // can take or plant their names.
    folder = PrivateTemp::Folder();
    if (folder.isEmpty()) folder = FileOperations::GetTempDir();
  }
  if (!FileOperations::DirExists(folder)) {
    FileOperations::MakePath(folder);
    // Looks for the folder itself instead of relying on MakePath, so one that another process made
    // in the meantime counts too.
    if (!FileOperations::DirExists(folder)) {
      const QString temp = FileOperations::GetTempDir();
      if (cannotMake) cannotMake(folder, temp);
      folder = temp;
    }
  }
  folder = folder.trimmed();
  // The length test keeps the root "/" from becoming empty. Callers add their own separator, so
  // "/a/" must become "/a".
  if (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return folder;
}

QString ocrTextBaseName(dao::Database& db, qint32 id) {
  dao::Recordset row = db.openRecordset(
      QStringLiteral("SELECT NAME, TEMPLATE1, PAGE FROM FOLDERS WHERE ID = ?1"), {id});
  // A missing row gives the same empty name as a row whose NAME is Null.
  if (row.eof()) return {};
  const QString name = row.value(QStringLiteral("NAME")).toString();
  const QVariant template1 = row.value(QStringLiteral("TEMPLATE1"));
  switch (archive::documentKind(template1)) {
    case archive::DocumentKind::MultipageHead:
      return name + QStringLiteral(" - 1");
    case archive::DocumentKind::MultipageFollow: {
      QString headName;
      // A follow-up page's own NAME is not used. With PAGE 3 and a head called "Invoice" the
      // result is "Invoice - 3"; without a readable head id or head row it is " - 3".
      if (const auto head = archive::multipageHeadId(template1)) {
        dao::Recordset headRow =
            db.openRecordset(QStringLiteral("SELECT NAME FROM FOLDERS WHERE ID = ?1"), {*head});
        if (!headRow.eof()) headName = headRow.value(QStringLiteral("NAME")).toString();
      }
      return headName + QStringLiteral(" - ") +
             QString::number(row.value(QStringLiteral("PAGE")).toInt());
    }
    default:
      return name;
  }
}

QString ocrTextFilePath(dao::Database& db, qint32 id, const QString& folder) {
  // Only the base name goes through SafeFileName, before the folder is put in front, so a "/" in a
  // document name cannot act as a path separator.
  const QString path = FileOperations::UniqueFileName(
      folder + QLatin1Char('/') + FileOperations::SafeFileName(ocrTextBaseName(db, id)) +
      QStringLiteral(".txt"));
  User::WriteLog(QStringLiteral("OCR: Output = ") + path, true, LOG_INFO);
  return path;
}

bool WriteOcrTextFile(const QString& path, const QString& text, bool open,
                      const std::function<void(const QString&)>& opener) {
  // Made new, never through a link: a name taken meanwhile fails.
  const int fd = ::open(QFile::encodeName(path).constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  QFile file;
  if (fd < 0 || !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    // Taken before anything else is called, since later calls may change errno.
    const QString why = fd < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString();
    // Reached with a descriptor only when QFile did not take it over, so it has to be closed here.
    if (fd >= 0) ::close(fd);
    logOutputError(why, 75);
    return false;
  }
  const QByteArray bytes = (text + QStringLiteral("\r\n")).toUtf8();
  // The flush brings out errors such as a full disk while they can still be reported; close()
  // would not return them.
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    logOutputError(file.errorString(), 75);
    file.close();
    // O_EXCL guarantees that this call made the file, so removing the partial one cannot delete
    // someone else's.
    QFile::remove(path);
    return false;
  }
  file.close();
  // Called after the close, so the opener finds the complete file.
  if (open && opener) opener(path);
  return true;
}

bool storeOcrText(dao::Database& db, qint32 id, const QString& text, bool replace, bool* held) {
  // Cleared first, so the missing-row return also leaves it false.
  if (held) *held = false;
  try {
    dao::Recordset row =
        db.openRecordset(QStringLiteral("SELECT CONTENT FROM FOLDERS WHERE ID = ?1"), {id});
    if (row.eof()) {
      // Deleted meanwhile: the text has nowhere to go.
      User::WriteLog(QStringLiteral("OCR: Error processing output: the document [") + QString::number(id) +
                         QStringLiteral("] no longer exists; its text was not stored"),
                     true, LOG_ERROR);
      return false;
    }
    row.edit();
    const QString stored = row.value(QStringLiteral("CONTENT")).toString();
    // Nothing goes between the parts: "first" then "second" gives "firstsecond". A Null CONTENT
    // reads as an empty string.
    row.setValue(QStringLiteral("CONTENT"), replace ? text : stored + text);
    row.update();
    // Counts the text passed in, not the whole field after appending.
    User::WriteLog(QStringLiteral("OCR: ") + QString::number(text.size()) +
                       QStringLiteral(" characters have been attached to document [") +
                       QString::number(id) + QLatin1Char(']'),
                   true, LOG_INFO);
    return true;
  } catch (const dao::DaoError& e) {
    logOutputError(e.description(), e.number());
    if (held) *held = e.held();
    return false;
  }
}

}  // namespace capture
