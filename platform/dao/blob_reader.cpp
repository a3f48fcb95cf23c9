/*
 * Serves pieces of one stored value at a time, from memory or through an open SQLite blob handle.
 * read() first asks holds() whether the held value is still the one wanted, and otherwise releases
 * it and loads anew. Small blobs and values of other types are kept whole in memory, while larger
 * blobs are read in place.
 */
#include "platform/dao/blob_reader.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/dao/connection.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/sql_shape.h"
#include "platform/dao/value_convert.h"

namespace dao::detail {
namespace {

QByteArray slice(const QByteArray& all, long long offset, long long bytes) {
  // Also keeps the subtraction below from going negative. From 10 bytes, offset 8 and length 5
  // give the last 2.
  if (offset >= all.size()) return QByteArray();
  return all.mid(qsizetype(offset), qsizetype(std::min<long long>(bytes, all.size() - offset)));
}

}  // namespace

// May be called repeatedly, as the pointer is reset. The table and column names stay behind, but
// clearing known_ makes them count for nothing.
void BlobReader::release() {
  if (blob_) sqlite3_blob_close(blob_);
  blob_ = nullptr;
  whole_.clear();
  haveWhole_ = false;
  known_ = false;
}

bool BlobReader::holds(const QString& table, const QString& column, long long rowId) const {
  // The change count makes a held value stale after a write, even if the same field is asked for.
  return known_ && rowId_ == rowId && version_ == conn_.changeCount() && table_ == table &&
         column_ == column;
}

void BlobReader::readWhole(const QString& table, const QString& column, long long rowId) {
  // Whatever the stored type: text and numbers as the bytes they are kept as.
  Statement s = conn_.prepare(QStringLiteral("SELECT CAST(%1 AS BLOB), typeof(%1) FROM %2 "
                                             "WHERE _rowid_ = ?1")
                                  .arg(quoteName(column), quoteName(table)),
                              Access::Internal);
  s.bindAll({QVariant(qlonglong(rowId))});
  if (!s.step()) throw DaoError::make(err::RecordDeleted);
  // SQLite owns this memory only while the statement stays on the row, so the bytes are copied.
  // Null gives a null pointer and length 0, hence an empty array.
  const auto* p = static_cast<const char*>(sqlite3_column_blob(s.get(), 0));
  whole_ = QByteArray(p, sqlite3_column_bytes(s.get(), 0));
  haveWhole_ = true;
}

QByteArray BlobReader::read(const QString& table, const QString& column, long long rowId,
                            long long offset, long long bytes) {
  if (holds(table, column, rowId)) {
    if (haveWhole_) return slice(whole_, offset, bytes);
  } else {
    release();
    table_ = table;
    column_ = column;
    rowId_ = rowId;
    version_ = conn_.changeCount();
    const QByteArray t = table.toUtf8();
    const QByteArray c = column.toUtf8();
    const int rc = sqlite3_blob_open(conn_.db(), "main", t.constData(), c.constData(), rowId, 0,
                                     &blob_);
    if (rc != SQLITE_OK) {
      const DaoError failure = conn_.error(rc);  // before the close clears the message
      sqlite3_blob_close(blob_);
      blob_ = nullptr;
      // Finds out why the open failed. typeof() gives text even for a Null value, so a null result
      // here means that the row is gone.
      const QVariant kind = conn_.scalar(QStringLiteral("SELECT typeof(%1) FROM %2 WHERE _rowid_ = ?1")
                                             .arg(quoteName(column), quoteName(table)),
                                         {QVariant(qlonglong(rowId))});
      if (isNull(kind)) throw DaoError::make(err::RecordDeleted);
      // The value is a blob after all, so its type was not the reason and the first error stands.
      if (kind.toString() == QLatin1String("blob")) throw failure;
      // Null reads as no bytes; text or a number as its bytes.
      readWhole(table, column, rowId);
      // Set only once readWhole() has succeeded. total_ stays unset on this path, but later reads
      // return from whole_ before reaching it.
      known_ = true;
      return slice(whole_, offset, bytes);
    }
    total_ = sqlite3_blob_bytes(blob_);
    known_ = true;
    if (total_ <= kWhole) {
      whole_.resize(qsizetype(total_));
      const int r = total_ > 0 ? sqlite3_blob_read(blob_, whole_.data(), int(total_), 0) : SQLITE_OK;
      // The bytes are in memory now, so the handle and its read lock can go before they are
      // served.
      sqlite3_blob_close(blob_);
      blob_ = nullptr;
      if (r != SQLITE_OK) {
        release();
        throw conn_.error(r);
      }
      haveWhole_ = true;
      return slice(whole_, offset, bytes);
    }
  }
  if (offset >= total_) return QByteArray();
  // Cut to what is left: with 20,000,000 bytes in all, asking for 4,000,000 from 19,000,000 gives
  // 1,000,000.
  QByteArray out(qsizetype(std::min(bytes, total_ - offset)), Qt::Uninitialized);
  const int rc = sqlite3_blob_read(blob_, out.data(), int(out.size()), int(offset));
  if (rc != SQLITE_OK) {
    // Taken before release(), since closing the handle can replace the connection's message.
    const DaoError failure = conn_.error(rc);
    release();
    throw failure;
  }
  // Read to the end: nothing more to come, so the lock goes now.
  if (offset + out.size() >= total_) release();
  return out;
}

}  // namespace dao::detail
