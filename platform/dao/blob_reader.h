#pragma once
// Reads the long binary of one row piece by piece. A value up to kWhole
// bytes is read whole once and served from memory; a bigger one is read
// through one blob handle, kept while the caller reads on through the same
// field of the same row, so reading it all costs one pass over its pages.
// The handle holds a read lock: it goes when the read reaches the end, the
// file changes, the row or field changes, or release() is called.
// A stored value that is not a blob (a damaged or foreign file may hold text
// or a number there) is read whole as its bytes.

#include <QByteArray>
#include <QString>

struct sqlite3_blob;

namespace dao::detail {

class Connection;

class BlobReader {
 public:
  static constexpr long long kWhole = 16 * 1024 * 1024;

  explicit BlobReader(Connection& conn) : conn_(conn) {}
  ~BlobReader() { release(); }
  BlobReader(const BlobReader&) = delete;
  BlobReader& operator=(const BlobReader&) = delete;

  // Up to bytes bytes from offset of table.column in the row with this row
  // id (fewer at the end, none past it); an empty array for Null. 3167 when
  // the row is gone.
  QByteArray read(const QString& table, const QString& column, long long rowId, long long offset,
                  long long bytes);
  void release();

 private:
  bool holds(const QString& table, const QString& column, long long rowId) const;
  void readWhole(const QString& table, const QString& column, long long rowId);

  Connection& conn_;
  QString table_;
  QString column_;
  long long rowId_ = 0;
  unsigned long long version_ = 0;
  bool known_ = false;  // table_, column_, rowId_ and version_ describe what is held
  QByteArray whole_;    // the value, when read whole
  bool haveWhole_ = false;
  sqlite3_blob* blob_ = nullptr;
  long long total_ = 0;
};

}  // namespace dao::detail
