/*
 * Moves through a recordset's rows, reads their fields and writes edits back through SQLite. A
 * read looks at the pending edits first, then at a new row's defaults, and only then at the
 * current row. addNew or edit sets mode_, setValue and appendChunk collect values in edits_, and
 * update writes them under one savepoint while cancelUpdate drops them. In a keyset pos_ indexes
 * keys_, and the key found there addresses the row for reading and writing.
 */
#include "platform/dao/recordset_impl.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/dao/dao_error.h"
#include "platform/dao/sql_shape.h"
#include "platform/dao/value_convert.h"

namespace dao::detail {
namespace {

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QByteArray asBytes(const QVariant& v) {
  if (isNull(v)) return QByteArray();
  if (v.metaType().id() == QMetaType::QByteArray) return v.toByteArray();
  return v.toString().toUtf8();
}

// Counts Unicode code points, not QChar units: a character outside the basic plane takes two units
// but counts as one.
long long lengthOf(const QVariant& v) {
  if (isNull(v)) return 0;
  if (v.metaType().id() == QMetaType::QByteArray) return v.toByteArray().size();
  return v.toString().toUcs4().size();
}

}  // namespace

RecordsetImpl::RecordsetImpl(std::shared_ptr<Connection> conn, const QString& sql,
                             const QVariantList& params, ReadKind kind)
    : conn_(std::move(conn)) {
  conn_->ensureOpen();
  requireSelect(sql);
  if (kind == ReadKind::ForwardOnly)
    openForward(sql, params);
  else if (!openKeyset(sql, params))
    openSnapshot(sql, params);
  edits_.reset(columns_.size());
  // Attaching comes last because a constructor that throws runs no destructor: a failed open must
  // not leave the connection with a pointer to a dead object.
  conn_->attach(this);
}

RecordsetImpl::~RecordsetImpl() { close(); }

// Drops the statement, the row window and the blob reader's hold, but does not detach. As open_ is
// then false, a later close or the destructor returns early.
void RecordsetImpl::release() {
  open_ = false;
  window_.clear();
  cursor_ = Statement();
  blobs_.release();
}

void RecordsetImpl::close() {
  if (!open_) return;
  release();
  conn_->detach(this);
}

void RecordsetImpl::ensureOpen() const {
  if (!open_) throw DaoError::make(err::ObjectInvalid);
  conn_->ensureOpen();
}

// A forward-only read knows just the rows passed so far, so its count grows as it moves.
// deleteCurrent leaves the key in keys_, so a deleted row still counts.
long long RecordsetImpl::recordCount() const {
  ensureOpen();
  if (forward_) return passed_;
  return keyset_ ? static_cast<long long>(keys_.size()) : static_cast<long long>(rows_.size());
}

bool RecordsetImpl::eof() const {
  if (forward_) return rows_.empty();
  return pos_ >= recordCount();
}

bool RecordsetImpl::bof() const { return recordCount() == 0; }

void RecordsetImpl::leaveRow() {
  mode_ = EditMode::None;
  edits_.reset(columns_.size());
  newKey_.reset();
  rowLoaded_ = false;
  blobs_.release();
}

// A forward-only read cannot go back, since it does not keep the rows it has passed.
void RecordsetImpl::moveFirst() {
  if (forward_) {
    ensureOpen();
    throw DaoError::make(err::NotSupported);
  }
  if (recordCount() == 0) throw DaoError::make(err::NoCurrentRecord);
  leaveRow();
  pos_ = 0;
}

void RecordsetImpl::moveNext() {
  // Checked before leaveRow, so a move refused at EOF leaves an unfinished edit as it was.
  if (eof()) throw DaoError::make(err::NoCurrentRecord);
  leaveRow();
  if (forward_)
    stepForward();
  else
    ++pos_;
}

int RecordsetImpl::fieldCount() const {
  ensureOpen();
  return int(columns_.size());
}

int RecordsetImpl::indexOf(const QString& name) const {
  ensureOpen();
  for (int i = 0; i < int(columns_.size()); ++i) {
    if (sameName(columns_[size_t(i)].name, name)) return i;
  }
  throw DaoError::make(err::ItemNotFound);
}

const ColumnMeta& RecordsetImpl::column(int index) const {
  ensureOpen();
  if (index < 0 || index >= int(columns_.size())) throw DaoError::make(err::ItemNotFound);
  return columns_[size_t(index)];
}

void RecordsetImpl::ensureCurrent() {
  ensureOpen();
  if (pos_ < 0 || eof()) throw DaoError::make(err::NoCurrentRecord);
  // Snapshot and forward-only rows are already in memory; a keyset row has to be loaded first,
  // which also shows whether it still exists.
  if (!keyset_) return;
  loadRow();
  if (rowMissing_) throw DaoError::make(err::RecordDeleted);
}

// Appended Memo chunks are bytes, while callers expect text. Decoding the value as a whole, not
// chunk by chunk, keeps a UTF-8 character that was cut between two chunks.
QVariant RecordsetImpl::pendingValue(int index) const {
  const QVariant v = edits_.value(index);
  const FieldType type = columns_[size_t(index)].type;
  if ((type == FieldType::Memo || type == FieldType::Text) &&
      v.metaType().id() == QMetaType::QByteArray) {
    return QVariant(QString::fromUtf8(v.toByteArray()));
  }
  return v;
}

QVariant RecordsetImpl::value(int index) {
  const ColumnMeta& meta = column(index);
  if (isPending(index)) return pendingValue(index);
  if (mode_ == EditMode::Add) {
    if (meta.autoNumber && newKey_) return QVariant(int(*newKey_));
    // An invalid QVariant converts to false, so a Boolean without a default reads as false and not
    // as Null.
    if (meta.type == FieldType::Boolean) return QVariant(meta.defaultValue.toBool());
    return meta.defaultValue;
  }
  ensureCurrent();
  if (!keyset_) return rows_[size_t(pos_)][size_t(index)];
  if (meta.lazyBlob) {
    // For a lazy column row_ holds the byte count, not the bytes; reading from 0 for that many
    // bytes gives the whole value.
    const QVariant& size = row_[size_t(index)];
    if (isNull(size)) return QVariant();
    return QVariant(blobs_.read(table_, meta.origin, keys_[size_t(pos_)], 0, size.toLongLong()));
  }
  return row_[size_t(index)];
}

long long RecordsetImpl::size(int index) {
  const ColumnMeta& meta = column(index);
  if (isPending(index) || mode_ == EditMode::Add || !keyset_ || !meta.lazyBlob) {
    // The gathered byte count answers without building the whole value. A Memo cannot use it,
    // because its size is in characters.
    if (isPending(index) && edits_.gatheredSize(index) > 0 && meta.type == FieldType::LongBinary) {
      return edits_.gatheredSize(index);
    }
    const QVariant v = value(index);
    return meta.type == FieldType::LongBinary ? asBytes(v).size() : lengthOf(v);
  }
  ensureCurrent();
  const QVariant& size = row_[size_t(index)];
  return isNull(size) ? 0 : size.toLongLong();
}

// For text, offset and bytes count UTF-8 bytes, because asBytes encodes the value before it is
// cut.
QByteArray RecordsetImpl::chunk(int index, long long offset, long long bytes) {
  const ColumnMeta& meta = column(index);
  if (offset < 0 || bytes < 0) throw DaoError::make(err::InvalidArgument);
  if (isPending(index) || mode_ == EditMode::Add || !keyset_ || !meta.lazyBlob) {
    const QByteArray all = asBytes(value(index));
    if (offset >= all.size()) return QByteArray();
    // The length is clipped to what is left: with 10 bytes stored, offset 8 and a request for 5
    // gives 2.
    return all.mid(qsizetype(offset), qsizetype(std::min<long long>(bytes, all.size() - offset)));
  }
  ensureCurrent();
  if (isNull(row_[size_t(index)])) return QByteArray();
  return blobs_.read(table_, meta.origin, keys_[size_t(pos_)], offset, bytes);
}

void RecordsetImpl::setValue(int index, const QVariant& value) {
  const ColumnMeta& meta = column(index);
  if (mode_ == EditMode::None) throw DaoError::make(err::UpdateWithoutEdit);
  if (meta.origin.isEmpty()) throw DaoError::make(err::FieldNotUpdatable);
  if (meta.autoNumber) {
    // An explicit key is taken for a new row, never changed on an old one.
    if (mode_ != EditMode::Add || isNull(value)) throw DaoError::make(err::FieldNotUpdatable);
    const QVariant key = convertForField(value, FieldType::Long, 0);
    // The key is kept twice: update writes the row with newKey_ and skips the autonumber in its
    // column loop, while the copy in edits_ makes the field read back as pending.
    newKey_ = key.toLongLong();
    edits_.set(index, key);
    return;
  }
  edits_.set(index, convertForField(value, meta.type, meta.size));
}

void RecordsetImpl::appendChunk(int index, const QByteArray& bytes) {
  const ColumnMeta& meta = column(index);
  if (mode_ == EditMode::None) throw DaoError::make(err::UpdateWithoutEdit);
  if (meta.origin.isEmpty()) throw DaoError::make(err::FieldNotUpdatable);
  if (meta.type != FieldType::LongBinary && meta.type != FieldType::Memo) {
    throw DaoError::make(err::InvalidFieldType);
  }
  // The first chunk of an edit replaces what the field held; later ones add.
  edits_.append(index, bytes, sqlite3_limit(conn_->db(), SQLITE_LIMIT_LENGTH, -1));
}

bool RecordsetImpl::updatable() const {
  ensureOpen();
  return keyset_ && !conn_->readOnly();
}

EditMode RecordsetImpl::editMode() const {
  ensureOpen();
  return mode_;
}

void RecordsetImpl::ensureCanChange() const {
  ensureOpen();
  if (conn_->readOnly()) throw DaoError::make(err::ReadOnly);
  if (!keyset_) throw DaoError::make(err::NotUpdatable);
}

// Takes the table's next autonumber for a row being added, so that no other
// insert (another recordset, SQL, another process) can take it before the
// row is written. A number whose row is never written is simply skipped:
// autonumbers are never handed out twice anyway.
long long RecordsetImpl::reserveAutoNumber() {
  Savepoint sp(*conn_);
  // The larger of the stored sequence and the highest row id is raised by one: seq 5 with highest
  // id 7 gives 8. When no sequence row exists for the table, the INSERT below creates it, starting
  // at 1 for an empty table.
  const QString next = QStringLiteral("coalesce((SELECT max(_rowid_) FROM %1), 0)").arg(quoteName(table_));
  if (conn_->run(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, %1) + 1 WHERE name = ?1")
                     .arg(next),
                 {table_}) == 0) {
    conn_->run(QStringLiteral("INSERT INTO sqlite_sequence(name, seq) VALUES (?1, %1 + 1)").arg(next),
               {table_});
  }
  const long long key =
      conn_->scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?1"), {table_})
          .toLongLong();
  sp.commit();
  return key;
}

void RecordsetImpl::addNew() {
  ensureCanChange();
  leaveRow();
  // The new row's number is known at once, as callers read it before Update.
  if (!autoColumn_.isEmpty()) newKey_ = reserveAutoNumber();
  // Set last, so that a failure to take the number leaves no edit open.
  mode_ = EditMode::Add;
}

void RecordsetImpl::edit() {
  ensureCanChange();
  ensureCurrent();
  // Calling edit again during an edit discards the values set so far.
  edits_.reset(columns_.size());
  mode_ = EditMode::InProgress;
  // update finds its row by this key, not by pos_.
  editKey_ = keys_[size_t(pos_)];
}

void RecordsetImpl::update() {
  ensureOpen();
  if (mode_ == EditMode::None) throw DaoError::make(err::UpdateWithoutEdit);
  QStringList names;
  QStringList marks;  // ?n, or zeroblob(?n) for a long binary written in place
  QVariantList values;
  // Long binaries given in chunks: the row gets room for them, then each
  // piece is written where it belongs, so no copy of the whole value is made.
  std::vector<std::pair<QString, const std::vector<QByteArray>*>> inPlace;
  // Names, marks and values grow together, and the mark takes its number after the value is added,
  // so the third value is ?3. For zeroblob the bound value is the length in bytes, not the
  // content.
  auto add = [&](const QString& name, const QVariant& value, bool zeroBlob) {
    names << quoteName(name);
    values << value;
    marks << (zeroBlob ? QStringLiteral("zeroblob(?%1)") : QStringLiteral("?%1")).arg(values.size());
  };
  if (mode_ == EditMode::Add && newKey_ && !autoColumn_.isEmpty()) {
    add(autoColumn_, QVariant(qlonglong(*newKey_)), false);
  }
  for (int i = 0; i < int(columns_.size()); ++i) {
    const ColumnMeta& meta = columns_[size_t(i)];
    if (!edits_.has(i) || meta.autoNumber) continue;
    // The table column is written once, from the first selected column that has a pending value.
    if (names.contains(quoteName(meta.origin), Qt::CaseInsensitive)) continue;  // selected twice
    const auto* pieces = meta.type == FieldType::LongBinary ? edits_.pieces(i) : nullptr;
    if (pieces && edits_.gatheredSize(i) > 0) {
      add(meta.origin, QVariant(qlonglong(edits_.gatheredSize(i))), true);
      inPlace.emplace_back(meta.origin, pieces);
    } else {
      // Appended Memo chunks are converted for the field here for the first time; setValue has
      // already converted what it stored.
      add(meta.origin, convertForField(edits_.value(i), meta.type, meta.size), false);
    }
  }
  // The row and its pieces share this savepoint, committed only after the last piece. The edit
  // state is cleared after the commit, so a throw before that leaves mode_ and edits_ intact.
  Savepoint sp(*conn_);
  long long key = editKey_;
  if (mode_ == EditMode::Add) {
    QString sql = QStringLiteral("INSERT INTO ") + quoteName(table_);
    if (names.isEmpty()) {
      sql += QStringLiteral(" DEFAULT VALUES");
    } else {
      sql += QStringLiteral(" (%1) VALUES (%2)")
                 .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }
    Statement s = conn_->prepare(sql, Access::Caller);
    s.bindAll(values);
    s.step();
    key = newKey_ ? *newKey_ : sqlite3_last_insert_rowid(conn_->db());
  } else if (!names.isEmpty()) {
    QStringList sets;
    for (int i = 0; i < names.size(); ++i) sets << names[i] + QStringLiteral(" = ") + marks[i];
    Statement s = conn_->prepare(QStringLiteral("UPDATE %1 SET %2 WHERE _rowid_ = ?%3")
                                     .arg(quoteName(table_), sets.join(QStringLiteral(", ")))
                                     .arg(names.size() + 1),
                                 Access::Caller);
    // The key is bound after the column values: with two columns set, it is ?3.
    values << QVariant(qlonglong(editKey_));
    s.bindAll(values);
    s.step();
    // No changed row means that the row has gone since it was read.
    if (sqlite3_changes(conn_->db()) == 0) throw DaoError::make(err::RecordDeleted);
  }
  // An incremental blob write cannot change a value's size, so the row must already hold a
  // zero-filled value of the full length.
  for (const auto& [column, pieces] : inPlace) writePieces(column, key, *pieces);
  sp.commit();
  if (mode_ == EditMode::Add) {
    // The new row joins the set at its end; the current row stays current.
    const bool wasAtEnd = eof();
    keys_.push_back(key);
    if (wasAtEnd) pos_ = static_cast<long long>(keys_.size());
  }
  mode_ = EditMode::None;
  edits_.reset(columns_.size());
  newKey_.reset();
  // Makes the next read load the row again, with the values just written.
  rowLoaded_ = false;
}

// Writes the pieces end to end: pieces of 4 and 6 bytes go to offsets 0 and 4. The first failing
// write ends the loop.
void RecordsetImpl::writePieces(const QString& column, long long key,
                                const std::vector<QByteArray>& pieces) {
  sqlite3_blob* blob = nullptr;
  const QByteArray t = table_.toUtf8();
  const QByteArray c = column.toUtf8();
  int rc = sqlite3_blob_open(conn_->db(), "main", t.constData(), c.constData(), key, 1, &blob);
  long long at = 0;
  for (auto it = pieces.begin(); rc == SQLITE_OK && it != pieces.end(); ++it) {
    rc = sqlite3_blob_write(blob, it->constData(), int(it->size()), int(at));
    at += it->size();
  }
  // Taken before the close, which may replace the connection's last error. Closing a null handle
  // after a failed open does nothing.
  const DaoError failure = conn_->error(rc);
  sqlite3_blob_close(blob);
  if (rc != SQLITE_OK) throw failure;
}

// The position and the loaded row stay as they are, since nothing was written to the table.
void RecordsetImpl::cancelUpdate() {
  ensureOpen();
  if (mode_ == EditMode::None) throw DaoError::make(err::UpdateWithoutEdit);
  mode_ = EditMode::None;
  edits_.reset(columns_.size());
  newKey_.reset();
}

void RecordsetImpl::deleteCurrent() {
  ensureCanChange();
  // A pending edit is dropped before the row is checked, so it is lost even when the delete then
  // throws.
  mode_ = EditMode::None;
  edits_.reset(columns_.size());
  newKey_.reset();
  ensureCurrent();
  const long long key = keys_[size_t(pos_)];
  Statement s = conn_->prepare(
      QStringLiteral("DELETE FROM %1 WHERE _rowid_ = ?1").arg(quoteName(table_)), Access::Caller);
  s.bindAll({QVariant(qlonglong(key))});
  s.step();
  if (sqlite3_changes(conn_->db()) == 0) throw DaoError::make(err::RecordDeleted);
  // The key stays in keys_, so the positions of the other rows do not shift; clearing rowLoaded_
  // keeps the old values from being served.
  deleted_.insert(key);
  rowLoaded_ = false;
}

}  // namespace dao::detail
