#include "database/picture_load.h"

#include <new>

#include "database/archive_passwords.h"
#include "database/dao_session.h"
#include "database/database_lock.h"
#include "database/stored_location.h"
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

PictureLoadFailure failureOf(const dao::DaoError& e) { return {e.number(), e.description(), e.held()}; }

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

bool rowThere(qint32 id) {
  return !g_dbSub.openRecordset(QStringLiteral("SELECT ID FROM PICTURES WHERE ID = ?1"), {QVariant(id)})
              .eof();
}

void keepRawBytes(const QByteArray& bytes) { PrivateTemp::WriteNewFile(QStringLiteral("raw.cmp"), bytes); }

PictureLoadFailure& lastFailure() {
  static PictureLoadFailure failure;
  return failure;
}

// The document's own sub database made the open one.
struct PicbaseOpening {
  bool open = false;      // it is the open sub database now
  bool switched = false;  // it was not the open one before
  // Why it is not open: a failure of the database; number 0 when the
  // document names none (no row, no DatabaseID).
  PictureLoadFailure failure;
};

PicbaseOpening openPicbaseOf(qint32 id) {
  PicbaseOpening result;
  try {
    dao::Recordset rs = g_dbMain.openRecordset(
        QStringLiteral("SELECT DATABASEID FROM FOLDERS WHERE ID = ?1"), {QVariant(id)});
    if (rs.eof()) return result;
    const QVariant databaseId = rs.value(QStringLiteral("DATABASEID"));
    // No sub database named: nothing to open, the open one stays.
    if (databaseId.isNull()) return result;
    const QString path = archive::subDatabaseFileOf(g_dbMain, g_sOpenDatabase, databaseId.toInt());
    if (path == g_sOpenSubDatabase && g_dbSub.isOpen()) {
      if (!ReaderEdition) archive::StoreLeftLocation();
      result.open = true;
      return result;
    }
    bool readOnly = FileOperations::IsReadOnly(path) || g_bReadOnlyDatabase;
    if (!readOnly) {
      // The trial open waits for another program's hold as the open would:
      // a file still held after it is not waited for a second time.
      const int trial = SysOperations::DatabaseTrialOpenError(path);
      if (trial == dao::err::Locked) {
        result.failure = failureOf(dao::DaoError::make(dao::err::Locked));
        return result;
      }
      readOnly = trial == dao::err::FileInUse;
    }
    DBForgetPicbaseError();
    DBOpenPicbase(path, readOnly, readOnly || ReaderEdition,
                  archive::connectString(archive::PasswordRole::Version5));
    if (g_sOpenSubDatabase.isEmpty() || !g_dbSub.isOpen()) {
      const PicbaseError& error = DBLastPicbaseError();
      result.failure = {error.number, error.description, error.held};
      return result;
    }
    result.open = true;
    result.switched = true;
    if (!ReaderEdition) archive::StoreLocationInPassing(databaseId.toInt(), path);
  } catch (const dao::DaoError& e) {
    result.failure = failureOf(e);
  } catch (...) {
  }
  return result;
}

// Row id looked up as the loader looks for it: in the open sub database,
// then in the document's own. `read` reads the row from the open sub
// database (setting `found`; true when it gave what was asked) and throws
// DaoError; other exceptions of the second read reach the caller. A file
// another program holds is waited for once: neither read runs on a sub
// database that did not open, and the same held file is not read twice.
struct Fetch {
  bool found = false;
  bool got = false;
  PictureLoadFailure failure;  // number 0: none
};

template <typename Read>
Fetch fetch(qint32 id, Read read) {
  Fetch f;
  PictureLoadFailure first;
  if (g_dbSub.isOpen()) {
    try {
      f.got = read(f.found);
    } catch (const dao::DaoError& e) {
      first = failureOf(e);
      f.found = false;
    } catch (...) {
      f.found = false;
    }
    if (f.found) {
      // Found in the open sub database: no open stores its path.
      if (!ReaderEdition) archive::StoreLeftLocation();
      return f;
    }
  }
  const PicbaseOpening opening = openPicbaseOf(id);
  if (!opening.open) {
    f.failure = opening.failure.number != 0 ? opening.failure : first;
    return f;
  }
  if (!opening.switched && first.held) {
    f.failure = first;
    return f;
  }
  try {
    f.got = read(f.found);
  } catch (const dao::DaoError& e) {
    f.failure = failureOf(e);
    f.found = false;
    f.got = false;
  }
  return f;
}

void logFailure(qint32 id, const PictureLoadFailure& failure) {
  QString line = QStringLiteral("Picture [") + QString::number(id) + QStringLiteral("] could not be loaded: ") +
                 failure.description + QStringLiteral(" (") + QString::number(failure.number) +
                 QLatin1Char(')');
  if (failure.held) line += QStringLiteral(" Another program holds its sub database.");
  User::WriteLog(line, true, LOG_ERROR);
}

}  // namespace

bool DBOpenPicbaseForId(qint32 id) {
  const PicbaseOpening opening = openPicbaseOf(id);
  if (opening.failure.number != 0) lastFailure() = opening.failure;
  return opening.open;
}

const PictureLoadFailure& LastPictureLoadFailure() { return lastFailure(); }

bool DBReadPicture(qint32 id, QByteArray& bytes) {
  lastFailure() = {};
  try {
    const Fetch f = fetch(id, [&](bool& found) { return readPicture(id, bytes, found); });
    lastFailure() = f.failure;
    return f.got;
  } catch (...) {
    return false;
  }
}

bool DBPictureHeld(qint32 id) {
  lastFailure() = {};
  try {
    const Fetch f = fetch(id, [&](bool& found) {
      found = rowThere(id);
      return found;
    });
    lastFailure() = f.failure;
    if (f.failure.held) logFailure(id, f.failure);
    return f.failure.held;
  } catch (...) {
    return false;
  }
}

bool DBLoadPicture(qint32 id, imaging::ImageHolder& control) {
  lastFailure() = {};
  QByteArray bytes;
  try {
    const Fetch f = fetch(id, [&](bool& found) { return readPicture(id, bytes, found); });
    if (f.failure.number != 0) {
      lastFailure() = f.failure;
      logFailure(id, f.failure);
      // Nothing was read from a file another program holds.
      if (!f.failure.held) keepRawBytes(bytes);
      return false;
    }
    if (!f.got) return false;
    const int rc = control.ImgLoadMemory(bytes, 0, 0, -1, bytes.size());
    if (rc != 0) throw imaging::ImagingError(rc);
    return control.ImgHandle() != 0;
  } catch (const imaging::ImagingError& e) {
    lastFailure() = {e.number(), Lanuage::GetText(e.number(), QString::fromUtf8(e.what()))};
  } catch (const dao::DaoError& e) {
    lastFailure() = failureOf(e);
  } catch (const std::bad_alloc&) {
    lastFailure() = {7, QStringLiteral("Out of memory")};
  } catch (const std::exception& e) {
    lastFailure() = {51, QString::fromUtf8(e.what())};
  } catch (...) {
    lastFailure() = {51, QStringLiteral("Internal error")};
  }
  logFailure(id, lastFailure());
  keepRawBytes(bytes);
  return false;
}

}  // namespace DAOImpl
