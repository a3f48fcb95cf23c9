/*
 * Copies a file into the PICTURE field of an existing PICTURES row, and the field back out to a
 * file, handling one piece of at most 32768 bytes at a time. Both directions take their piece
 * sizes from the same function and work on the sub database in g_dbSub, which has to be open
 * before either is called. File and database failures inside the try blocks are logged and come
 * back as negative numbers.
 */
#include "database/c_blob.h"

#include <sys/stat.h>

#include <QFile>

#include "database/new_file.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"

namespace database {

// The sizes add up to length: 70000 gives 4464, 32768, 32768. An exact multiple keeps a leading 0,
// so both loops must cope with an empty piece.
std::vector<qint64> blobPieces(qint64 length) {
  std::vector<qint64> pieces{length % kBlobPiece};
  pieces.insert(pieces.end(), size_t(length / kBlobPiece), kBlobPiece);
  return pieces;
}

}  // namespace database

namespace {

// Thrown and caught only inside ReadBLOB; callers see the number negated.
struct FileError {
  int number;
  QString description;
};

void logError(int number, const QString& description) {
  User::WriteLog(description + QStringLiteral("  Code: ") + QString::number(number));
}

}  // namespace

qint64 CBlob::ReadBLOB(qint32 id, const QString& Source) {
  User::WriteLog(QStringLiteral("Reading file"));
  // Declared outside the try so the database error handler can still cancel a started edit.
  dao::Recordset rs;
  try {
    // stat first: a FIFO or device is never opened, so nothing can block.
    struct stat st {};
    if (::stat(QFile::encodeName(Source).constData(), &st) != 0) {
      throw FileError{53, QStringLiteral("File not found")};
    }
    if (!S_ISREG(st.st_mode)) throw FileError{75, QStringLiteral("Path/File access error")};
    QFile file(Source);
    if (!file.open(QIODevice::ReadOnly)) {
      throw FileError{75, QStringLiteral("Path/File access error")};
    }
    const qint64 length = file.size();
    // Returns before the row is looked up, so an empty file gives 0 even when no row has this id.
    if (length == 0) return 0;
    if (length > database::kBlobLimit) throw dao::DaoError::make(dao::err::FieldTooSmall);
    rs = g_dbSub.openRecordset(QStringLiteral("SELECT * FROM PICTURES WHERE ID = ?1"), {id});
    // There is no eof test: a missing row surfaces as a DaoError and is returned as -3021.
    rs.edit();
    rs.setValue(QStringLiteral("PATH"), Source);
    rs.setValue(QStringLiteral("PICTURE"), QVariant());
    dao::Field picture = rs.field(QStringLiteral("PICTURE"));
    for (const qint64 piece : database::blobPieces(length)) {
      const QByteArray bytes = file.read(piece);
      // A file that shrinks after its size was taken gives a short piece; throwing here skips
      // update(), so no truncated value is saved.
      if (bytes.size() != piece) throw FileError{57, QStringLiteral("Device I/O error")};
      picture.appendChunk(bytes);
    }
    rs.update();
    return length;
  } catch (const FileError& e) {
    User::WriteLog(QStringLiteral("Error importing file '") + Source + QLatin1Char('\''), true,
                   LOG_ERROR);
    logError(e.number, e.description);
    return -e.number;
  } catch (const dao::DaoError& e) {
    // Cancelling may itself throw; swallowing that keeps the first error as the one logged and
    // returned.
    try {
      if (rs.isOpen() && rs.editMode() != dao::EditMode::None) rs.cancelUpdate();
    } catch (...) {
    }
    User::WriteLog(QStringLiteral("Error importing file '") + Source + QLatin1Char('\''), true,
                   LOG_ERROR);
    logError(e.number(), e.description());
    return -e.number();
  }
}

qint64 CBlob::WriteBLOB(qint32 id, const QString& Destination, bool bNeverOver) {
  dao::Recordset rs =
      g_dbSub.openRecordset(QStringLiteral("SELECT PICTURE FROM PICTURES WHERE ID = ?1"), {id});
  User::WriteLog(QStringLiteral("Write BLOB to disc"));
  try {
    if (rs.eof()) {
      User::WriteLog(QStringLiteral("Entry does not exist!"), true, LOG_ERROR);
      return -1;
    }
    dao::Field picture = rs.field(QStringLiteral("PICTURE"));
    if (picture.isNull()) {
      User::WriteLog(QStringLiteral("Document contains no data!"), true, LOG_ERROR);
      return -1;
    }
    const qint64 size = picture.fieldSize();
    if (size == 0) return 0;
    // A database error inside the callback is parked here, because the callback reports failure to
    // writeNewFile only by returning false.
    int daoError = 0;
    QString daoText;
    const int rc = database::writeNewFile(
        Destination, bNeverOver ? database::Placement::NeverOver : database::Placement::Replace,
        [&](QFile& out) {
          try {
            qint64 offset = 0;
            for (const qint64 piece : database::blobPieces(size)) {
              const QByteArray bytes = picture.getChunk(offset, piece);
              if (out.write(bytes) != bytes.size()) return false;
              offset += piece;
            }
            return true;
          } catch (const dao::DaoError& e) {
            daoError = e.number();
            daoText = e.description();
            return false;
          }
        });
    // Tested before rc, since a database error also makes the write fail and its own number is the
    // one to report.
    if (daoError != 0) throw dao::DaoError(daoError, daoText);
    if (rc != 0) {
      logError(rc, QStringLiteral("Path/File access error"));
      return -rc;
    }
    return size;
  } catch (const dao::DaoError& e) {
    logError(e.number(), e.description());
    return -e.number();
  }
}
