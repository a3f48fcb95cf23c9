#pragma once
// Rows of a query: see Database::openRecordset.
//
// Values are QVariant: Null is an invalid QVariant (QVariant()); a Boolean
// reads as bool (stored as -1/0); Integer and Long read as int; Text and Memo
// as QString; a long binary as QByteArray. A Recordset, its Fields and the
// Database they come from are used by one thread at a time.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>

#include "platform/dao/field_type.h"

namespace dao {

namespace detail {
class RecordsetImpl;
}

// One column of a recordset, always read on the recordset's current row.
// Throws DaoError 3420 once the recordset or its database is closed.
class Field {
 public:
  QString name() const;
  FieldType type() const;  // Unknown for a computed column

  // 3021 without a current row, 3167 when the row was deleted.
  QVariant value() const;
  bool isNull() const;
  // Only between AddNew or Edit and Update (else 3020). Throws at once 3163
  // for a text longer than the field's size, 3421 for a value that does not
  // convert, 3349 for a number out of range, 3164 for a computed column or
  // an autonumber of an existing row. Setting the autonumber of a new row
  // stores that key.
  void setValue(const QVariant& value);

  // Long binary and Memo: the size in bytes (long binary) or characters, 0
  // for Null.
  long long fieldSize() const;
  // Up to bytes bytes from offset (fewer at the end, none past it). A long
  // binary up to 16 MB is read whole once and served from memory; a bigger
  // one is read through one handle while the pieces follow each other, so
  // reading it all costs one pass. A stored value that is not bytes (text
  // or a number in a damaged or foreign file) reads whole as its bytes.
  QByteArray getChunk(long long offset, long long bytes) const;
  // Between AddNew or Edit and Update: the first chunk replaces the field's
  // value, each further one is added to it; Update writes the pieces in
  // place, so storing a value costs one pass over its bytes. 3163 once the
  // value would pass SQLite's limit of 1,000,000,000 bytes per value.
  void appendChunk(const QByteArray& bytes);

 private:
  friend class Recordset;
  Field(std::shared_ptr<detail::RecordsetImpl> impl, int index);
  std::shared_ptr<detail::RecordsetImpl> impl_;
  int index_;
};

class Recordset {
 public:
  Recordset() = default;  // a closed recordset

  bool isOpen() const;
  void close();

  // The current row is the first after opening; EOF past the last row, BOF
  // (and EOF) when there are none.
  bool eof() const;
  bool bof() const;
  void moveFirst();  // 3021 when there are no rows
  void moveNext();   // 3021 at EOF; drops an unfinished AddNew or Edit
  long long recordCount() const;

  int fieldCount() const;
  Field field(int index) const;
  Field field(const QString& name) const;  // any case; 3265 when missing
  Field operator[](const QString& name) const { return field(name); }
  QVariant value(const QString& name) const { return field(name).value(); }
  void setValue(const QString& name, const QVariant& v) { field(name).setValue(v); }

  // True for a SELECT over one table (no DISTINCT, grouping, aggregate or
  // join) on a database not opened read-only.
  bool updatable() const;
  EditMode editMode() const;
  // Starts a new row. Its fields hold their defaults and its autonumber is
  // readable at once: the number is taken for it here, so no insert made
  // meanwhile (another recordset, SQL, another process) can take it; one
  // whose row is cancelled is skipped, never handed out. 3027 on a
  // read-only database, 3326 for a recordset that is not updatable.
  void addNew();
  void edit();  // 3021 without a current row
  // Writes the new or changed row: 3022 for a duplicate key, 3315 for a
  // zero-length text a field refuses, 3163 for a text too long. After a
  // failure the row stays in edit, to be fixed or cancelled. A new row joins
  // the recordset at its end; the current row stays current.
  void update();
  void cancelUpdate();  // 3020 when nothing is being edited
  void deleteRecord();  // the current row; it reads as deleted (3167) until a move

 private:
  friend class Database;
  explicit Recordset(std::shared_ptr<detail::RecordsetImpl> impl);
  detail::RecordsetImpl& impl() const;
  std::shared_ptr<detail::RecordsetImpl> impl_;
};

}  // namespace dao
