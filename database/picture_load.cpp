#include "database/picture_load.h"

#include <new>

#include "database/archive_passwords.h"
#include "database/dao_session.h"
#include "database/database_lock.h"
#include "database/sub_database.h"
#include "foundations/file_operations.h"
#include "foundations/lanuage.h"
#include "foundations/log_writer.h"
#include "foundations/private_temp.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/reader_edition.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/imaging_errors.h"

namespace DAOImpl {

namespace {

bool readPicture(qint32 id, QByteArray& bytes, bool& found) {
  dao::Recordset rs = g_dbSub.openRecordset(
      QStringLiteral("SELECT PICTURE FROM PICTURES WHERE ID = ?1"), {QVariant(id)});
  found = !rs.eof();
  if (!found) return false;
  dao::Field picture = rs.field(QStringLiteral("PICTURE"));
  const qint64 size = picture.fieldSize();
  if (size <= 0) return false;
  bytes = picture.getChunk(0, size);
  return true;
}

void keepRawBytes(const QByteArray& bytes) { PrivateTemp::WriteNewFile(QStringLiteral("raw.cmp"), bytes); }

PictureLoadFailure& lastFailure() {
  static PictureLoadFailure failure;
  return failure;
}

}  // namespace

bool DBOpenPicbaseForId(qint32 id) {
  try {
    dao::Recordset rs = g_dbMain.openRecordset(
        QStringLiteral("SELECT DATABASEID FROM FOLDERS WHERE ID = ?1"), {QVariant(id)});
    if (rs.eof()) return false;
    const QVariant databaseId = rs.value(QStringLiteral("DATABASEID"));
    // No sub database named: nothing to open, the open one stays.
    if (databaseId.isNull()) return false;
    const QString path = archive::subDatabaseFileOf(g_dbMain, g_sOpenDatabase, databaseId.toInt());
    if (path != g_sOpenSubDatabase) {
      const bool readOnly = FileOperations::IsReadOnly(path) || g_bReadOnlyDatabase ||
                            SysOperations::IsDatabaseLocked(path);
      DBOpenPicbase(path, readOnly, readOnly || ReaderEdition,
                    archive::connectString(archive::PasswordRole::Version5));
      if (g_sOpenSubDatabase.isEmpty()) return false;
    }
    return g_dbSub.isOpen();
  } catch (...) {
    return false;
  }
}

const PictureLoadFailure& LastPictureLoadFailure() { return lastFailure(); }

bool DBReadPicture(qint32 id, QByteArray& bytes) {
  bool found = false;
  try {
    if (readPicture(id, bytes, found)) return true;
  } catch (...) {
    found = false;
  }
  if (found) return false;
  try {
    DBOpenPicbaseForId(id);
    return readPicture(id, bytes, found);
  } catch (...) {
    return false;
  }
}

bool DBLoadPicture(qint32 id, imaging::ImageHolder& control) {
  lastFailure() = {};
  QByteArray bytes;
  bool found = false;
  bool haveBytes = false;
  try {
    haveBytes = readPicture(id, bytes, found);
  } catch (...) {
    found = false;
  }
  try {
    if (!found) {
      DBOpenPicbaseForId(id);
      haveBytes = readPicture(id, bytes, found);
    }
    if (!haveBytes) return false;
    const int rc = control.ImgLoadMemory(bytes, 0, 0, -1, bytes.size());
    if (rc != 0) throw imaging::ImagingError(rc);
    return control.ImgHandle() != 0;
  } catch (const imaging::ImagingError& e) {
    lastFailure() = {e.number(), Lanuage::GetText(e.number(), QString::fromUtf8(e.what()))};
  } catch (const dao::DaoError& e) {
    lastFailure() = {e.number(), e.description()};
  } catch (const std::bad_alloc&) {
    lastFailure() = {7, QStringLiteral("Out of memory")};
  } catch (const std::exception& e) {
    lastFailure() = {51, QString::fromUtf8(e.what())};
  } catch (...) {
    lastFailure() = {51, QStringLiteral("Internal error")};
  }
  User::WriteLog(QStringLiteral("Picture [") + QString::number(id) + QStringLiteral("] could not be loaded: ") +
                     lastFailure().description + QStringLiteral(" (") + QString::number(lastFailure().number) +
                     QLatin1Char(')'),
                 true, LOG_ERROR);
  keepRawBytes(bytes);
  return false;
}

}  // namespace DAOImpl
