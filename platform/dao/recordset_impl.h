#pragma once
// The inner working of a recordset.
//
// A SELECT over one table opens as a keyset: the row ids of its rows are
// read when it opens and fixed from then on, and rows' values are fetched
// by id, a window of rows at a time, as they become current. So rows keep
// their place even when the caller edits the very columns it selected,
// filtered or sorted on, and a change made through this process shows at
// once; one made by another process shows from the next window on. Such a
// recordset is updatable unless the database is read-only.
//
// Any other SELECT (several tables, DISTINCT, grouping, aggregates) opens as
// a snapshot: every row is read when it opens. It cannot be updated.
//
// A forward-only read keeps the caller's statement and steps it as the rows
// are passed: the current row is the only one held.
//
// recordset_open.cpp opens the kinds and reads a keyset's row windows;
// recordset_impl.cpp moves, reads fields and edits. Long binaries are read
// by a BlobReader, unwritten values kept in an EditBuffer.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/dao/blob_reader.h"
#include "platform/dao/connection.h"
#include "platform/dao/edit_buffer.h"
#include "platform/dao/field_type.h"
#include "platform/dao/schema_catalog.h"

namespace dao::detail {

struct ColumnMeta {
  QString name;  // as the statement names it
  FieldType type = FieldType::Unknown;
  QString origin;           // the table column it reads, empty for a computed column
  int size = 0;             // Text size
  bool autoNumber = false;  // the table's autonumber key
  bool lazyBlob = false;    // long binary read on demand
  QVariant defaultValue;
};

enum class ReadKind { Default, ForwardOnly };

class RecordsetImpl : public ConnectionUser {
 public:
  RecordsetImpl(std::shared_ptr<Connection> conn, const QString& sql, const QVariantList& params,
                ReadKind kind = ReadKind::Default);
  ~RecordsetImpl();
  RecordsetImpl(const RecordsetImpl&) = delete;
  RecordsetImpl& operator=(const RecordsetImpl&) = delete;

  void release() override;
  void close();

  bool eof() const;
  bool bof() const;
  void moveFirst();
  void moveNext();
  long long recordCount() const;

  int fieldCount() const;
  int indexOf(const QString& name) const;  // 3265 when missing
  const ColumnMeta& column(int index) const;

  QVariant value(int index);
  void setValue(int index, const QVariant& value);
  long long size(int index);
  QByteArray chunk(int index, long long offset, long long bytes);
  void appendChunk(int index, const QByteArray& bytes);

  bool updatable() const;
  EditMode editMode() const;
  void addNew();
  void edit();
  void update();
  void cancelUpdate();
  void deleteCurrent();

 private:
  void ensureOpen() const;
  void ensureCurrent();
  void ensureCanChange() const;
  bool openKeyset(const QString& sql, const QVariantList& params);
  void openSnapshot(const QString& sql, const QVariantList& params);
  void openForward(const QString& sql, const QVariantList& params);
  void stepForward();
  void loadRow();
  void fetchWindow(long long from);
  void leaveRow();
  long long reserveAutoNumber();
  void writePieces(const QString& column, long long key, const std::vector<QByteArray>& pieces);
  QVariant pendingValue(int index) const;
  bool isPending(int index) const { return mode_ != EditMode::None && edits_.has(index); }

  std::shared_ptr<Connection> conn_;
  bool open_ = true;
  bool keyset_ = false;
  QString table_;
  std::vector<ColumnMeta> columns_;
  long long pos_ = 0;

  // keyset
  std::vector<long long> keys_;
  std::set<long long> deleted_;
  // Rows are read kWindow at a time: one statement, and one lock of the
  // file, for many rows. What was read counts until the file is changed
  // through any connection of this process.
  static constexpr int kWindow = 64;
  QString fetchSql_;  // kWindow keys in ?1..; the key comes back last
  long long windowStart_ = -1;
  unsigned long long windowVersion_ = 0;
  std::vector<std::optional<std::vector<QVariant>>> window_;
  bool rowLoaded_ = false;
  unsigned long long rowVersion_ = 0;
  bool rowMissing_ = false;
  std::vector<QVariant> row_;  // lazy blobs hold their size here
  QString autoColumn_;         // the table's autonumber field, if it has one

  BlobReader blobs_{*conn_};

  // snapshot; a forward-only read holds its current row here alone
  std::vector<std::vector<QVariant>> rows_;

  // forward-only
  bool forward_ = false;
  Statement cursor_;
  long long passed_ = 0;  // rows read so far

  // editing
  EditMode mode_ = EditMode::None;
  EditBuffer edits_;
  long long editKey_ = 0;
  std::optional<long long> newKey_;  // the autonumber of the row being added
};

}  // namespace dao::detail
