#include "database/picture_load.h"

#include "database/archive_passwords.h"
#include "database/dao_session.h"
#include "database/new_file.h"
#include "database/state/database_globals.h"
#include "database/sub_database.h"
#include "foundations/file_operations.h"
#include "foundations/sys_operations.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/imaging_errors.h"
#include "reader/reader_edition.h"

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

void keepRawBytes(const QByteArray& bytes) {
  const QString path = FileOperations::GetTempDir() + QStringLiteral("/raw.cmp");
  database::writeNewFile(path, database::Placement::Replace,
                         [&](QFile& out) { return out.write(bytes) == bytes.size(); });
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
    const QString path = archive::subDatabasePath(g_sOpenDatabase, databaseId.toInt());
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

bool DBLoadPicture(qint32 id, imaging::ImageHolder& control) {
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
  } catch (...) {
    keepRawBytes(bytes);
    return false;
  }
}

}  // namespace DAOImpl
