#include "platform/dao/recordset_impl.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/dao/dao_error.h"
#include "platform/dao/sql_shape.h"
#include "platform/dao/value_convert.h"

namespace dao::detail {
namespace {

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString columnText(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

QByteArray asBytes(const QVariant& v) {
  if (isNull(v)) return QByteArray();
  if (v.metaType().id() == QMetaType::QByteArray) return v.toByteArray();
  return v.toString().toUtf8();
}

long long lengthOf(const QVariant& v) {
  if (isNull(v)) return 0;
  if (v.metaType().id() == QMetaType::QByteArray) return v.toByteArray().size();
  return v.toString().toUcs4().size();
}

}  // namespace

RecordsetImpl::RecordsetImpl(std::shared_ptr<Connection> conn, const QString& sql,
                             const QVariantList& params)
    : conn_(std::move(conn)) {
  conn_->ensureOpen();
  switch (statementKind(sql)) {
    case StatementKind::Select:
      break;
    case StatementKind::Insert:
    case StatementKind::Update:
    case StatementKind::Delete:
      throw DaoError::make(err::InvalidOperation);
    default:
      throw DaoError::make(err::InvalidStatement);
  }
  if (!openKeyset(sql, params)) openSnapshot(sql, params);
  pending_.assign(columns_.size(), std::nullopt);
  conn_->attach(this);
}

RecordsetImpl::~RecordsetImpl() { close(); }

void RecordsetImpl::release() {
  open_ = false;
  window_.clear();
  blobCache_ = BlobCache();
}

void RecordsetImpl::close() {
  if (!open_) return;
  release();
  conn_->detach(this);
}

namespace {

// What each result column of a keyset's statement is; false in allFromTable
// when a column is computed rather than read from the table.
std::vector<ColumnMeta> describeColumns(const Statement& main, int count, const QString& table,
                                        const std::vector<ColumnInfo>& tableColumns,
                                        bool& allFromTable) {
  std::vector<ColumnMeta> cols;
  allFromTable = true;
  for (int i = 0; i < count; ++i) {
    ColumnMeta meta;
    meta.name = columnText(sqlite3_column_name(main.get(), i));
    const QString originTable = columnText(sqlite3_column_table_name(main.get(), i));
    const QString originColumn = columnText(sqlite3_column_origin_name(main.get(), i));
    const auto found =
        std::find_if(tableColumns.begin(), tableColumns.end(),
                     [&](const ColumnInfo& c) { return sameName(c.name, originColumn); });
    if (sameName(originTable, table) && found != tableColumns.end()) {
      meta.origin = found->name;
      meta.type = found->type;
      meta.size = found->size;
      meta.autoNumber = found->autoIncrement;
      meta.defaultValue = found->defaultValue;
    } else {
      allFromTable = false;
      const char* declared = sqlite3_column_decltype(main.get(), i);
      meta.type =
          declared ? catalog::typeFromDeclared(QString::fromUtf8(declared)) : FieldType::Unknown;
    }
    cols.push_back(meta);
  }
  return cols;
}

// The statement that reads rows by key, kWindow keys at a time; long
// binaries of bare columns come as their length and are read on demand.
QString windowSql(const SelectShape& shape, const QString& table, const QString& keyExpr,
                  bool allFromTable, int window, std::vector<ColumnMeta>& cols) {
  QStringList marks;
  for (int i = 1; i <= window; ++i) marks << QStringLiteral("?%1").arg(i);
  const QString inList =
      QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
  if (shape.plainColumns && allFromTable) {
    QStringList list;
    for (ColumnMeta& meta : cols) {
      meta.lazyBlob = meta.type == FieldType::LongBinary;
      list << (meta.lazyBlob ? QStringLiteral("length(%1)").arg(quoteName(meta.origin))
                             : quoteName(meta.origin));
    }
    return QStringLiteral("SELECT %1, _rowid_ FROM %2 WHERE _rowid_")
               .arg(list.join(QStringLiteral(", ")), quoteName(table)) +
           inList;
  }
  const QString alias =
      shape.alias.isEmpty() ? QString() : QStringLiteral(" AS ") + quoteName(shape.alias);
  return QStringLiteral("SELECT %1, %4 FROM %2%3 WHERE %4")
             .arg(shape.selectList, quoteName(table), alias, keyExpr) +
         inList;
}

}  // namespace

bool RecordsetImpl::openKeyset(const QString& sql, const QVariantList& params) {
  const SelectShape shape = analyseSelect(sql);
  if (!shape.singleTable) return false;
  const auto table = catalog::findTable(*conn_, shape.table);
  if (!table) return false;
  const auto tableColumns = catalog::columns(*conn_, *table);
  ReadScope read(*conn_);  // the keys and the first rows in one go
  const QString keyExpr = shape.alias.isEmpty()
                              ? QStringLiteral("_rowid_")
                              : quoteName(shape.alias) + QStringLiteral("._rowid_");

  // The key goes last, so that ORDER BY 2 still means the caller's column 2.
  Statement main;
  try {
    main = conn_->prepare(QStringLiteral("SELECT ") + shape.selectList + QStringLiteral(", ") +
                              keyExpr + QLatin1Char(' ') + shape.fromOnward,
                          Access::Caller);
  } catch (const DaoError&) {
    return false;  // the caller's own text gets its own error as a snapshot
  }
  main.bindAll(params);
  const int keyColumn = main.columnCount() - 1;
  bool allFromTable = true;
  std::vector<ColumnMeta> cols =
      describeColumns(main, keyColumn, *table, tableColumns, allFromTable);

  // The keys, from a lighter query when the rows' values are not needed for it.
  std::vector<long long> keys;
  bool keyed = false;
  if (shape.plainColumns && !shape.orderByPosition) {
    try {
      Statement k =
          conn_->prepare(QStringLiteral("SELECT ") + keyExpr + QLatin1Char(' ') + shape.fromOnward,
                         Access::Caller);
      k.bindAll(params);
      while (k.step()) keys.push_back(k.int64(0));
      keyed = true;
    } catch (const DaoError&) {
      keys.clear();
    }
  }
  if (!keyed) {
    while (main.step()) keys.push_back(main.int64(keyColumn));
  }

  fetchSql_ = windowSql(shape, *table, keyExpr, allFromTable, kWindow, cols);
  keyset_ = true;
  table_ = *table;
  columns_ = std::move(cols);
  keys_ = std::move(keys);
  for (const ColumnInfo& c : tableColumns) {
    if (c.autoIncrement) autoColumn_ = c.name;
  }
  if (!keys_.empty()) fetchWindow(0);
  return true;
}

void RecordsetImpl::openSnapshot(const QString& sql, const QVariantList& params) {
  Statement s = conn_->prepare(sql, Access::Caller);
  s.bindAll(params);
  for (int i = 0; i < s.columnCount(); ++i) {
    ColumnMeta meta;
    meta.name = columnText(sqlite3_column_name(s.get(), i));
    const char* declared = sqlite3_column_decltype(s.get(), i);
    meta.type =
        declared ? catalog::typeFromDeclared(QString::fromUtf8(declared)) : FieldType::Unknown;
    columns_.push_back(meta);
  }
  while (s.step()) {
    std::vector<QVariant> row;
    row.reserve(columns_.size());
    for (int i = 0; i < int(columns_.size()); ++i)
      row.push_back(s.value(i, columns_[size_t(i)].type));
    rows_.push_back(std::move(row));
  }
}

void RecordsetImpl::ensureOpen() const {
  if (!open_) throw DaoError::make(err::ObjectInvalid);
  conn_->ensureOpen();
}

long long RecordsetImpl::recordCount() const {
  ensureOpen();
  return keyset_ ? static_cast<long long>(keys_.size()) : static_cast<long long>(rows_.size());
}

bool RecordsetImpl::eof() const { return pos_ >= recordCount(); }

bool RecordsetImpl::bof() const { return recordCount() == 0; }

void RecordsetImpl::leaveRow() {
  mode_ = EditMode::None;
  pending_.assign(columns_.size(), std::nullopt);
  newKey_.reset();
  rowLoaded_ = false;
}

void RecordsetImpl::moveFirst() {
  if (recordCount() == 0) throw DaoError::make(err::NoCurrentRecord);
  leaveRow();
  pos_ = 0;
}

void RecordsetImpl::moveNext() {
  if (eof()) throw DaoError::make(err::NoCurrentRecord);
  leaveRow();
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

void RecordsetImpl::loadRow() {
  const unsigned long long version = conn_->changeCount();
  if (rowLoaded_ && rowVersion_ == version) return;
  const long long key = keys_[size_t(pos_)];
  rowMissing_ = deleted_.count(key) > 0;
  if (!rowMissing_) {
    const bool inWindow = windowStart_ >= 0 && pos_ >= windowStart_ &&
                          pos_ < windowStart_ + static_cast<long long>(window_.size()) &&
                          windowVersion_ == version;
    if (!inWindow) fetchWindow(pos_);
    const auto& entry = window_[size_t(pos_ - windowStart_)];
    if (entry) {
      row_ = *entry;
    } else {
      rowMissing_ = true;  // deleted by someone else
    }
  }
  rowLoaded_ = true;
  rowVersion_ = version;
}

void RecordsetImpl::fetchWindow(long long from) {
  const unsigned long long version = conn_->changeCount();
  const long long count = std::min<long long>(kWindow, static_cast<long long>(keys_.size()) - from);
  Statement s = conn_->prepare(fetchSql_, Access::Caller);
  for (int i = 0; i < kWindow; ++i) {
    s.bind(i + 1, QVariant(qlonglong(keys_[size_t(from + std::min<long long>(i, count - 1))])));
  }
  std::map<long long, std::vector<QVariant>> found;
  const int keyColumn = int(columns_.size());
  while (s.step()) {
    std::vector<QVariant> row;
    row.reserve(columns_.size());
    for (int i = 0; i < keyColumn; ++i) {
      const ColumnMeta& meta = columns_[size_t(i)];
      row.push_back(meta.lazyBlob ? (s.isNullAt(i) ? QVariant() : QVariant(qlonglong(s.int64(i))))
                                  : s.value(i, meta.type));
    }
    found[s.int64(keyColumn)] = std::move(row);
  }
  window_.assign(size_t(count), std::nullopt);
  for (long long i = 0; i < count; ++i) {
    const auto it = found.find(keys_[size_t(from + i)]);
    if (it != found.end()) window_[size_t(i)] = it->second;
  }
  windowStart_ = from;
  windowVersion_ = version;
}

void RecordsetImpl::ensureCurrent() {
  ensureOpen();
  if (pos_ < 0 || eof()) throw DaoError::make(err::NoCurrentRecord);
  if (!keyset_) return;
  loadRow();
  if (rowMissing_) throw DaoError::make(err::RecordDeleted);
}

QVariant RecordsetImpl::pendingValue(int index) const {
  const QVariant& v = *pending_[size_t(index)];
  const FieldType type = columns_[size_t(index)].type;
  if ((type == FieldType::Memo || type == FieldType::Text) &&
      v.metaType().id() == QMetaType::QByteArray) {
    return QVariant(QString::fromUtf8(v.toByteArray()));
  }
  return v;
}

QVariant RecordsetImpl::value(int index) {
  const ColumnMeta& meta = column(index);
  if (mode_ != EditMode::None && pending_[size_t(index)]) return pendingValue(index);
  if (mode_ == EditMode::Add) {
    if (meta.autoNumber && newKey_) return QVariant(int(*newKey_));
    if (meta.type == FieldType::Boolean) return QVariant(meta.defaultValue.toBool());
    return meta.defaultValue;
  }
  ensureCurrent();
  if (!keyset_) return rows_[size_t(pos_)][size_t(index)];
  if (meta.lazyBlob) {
    const QVariant& size = row_[size_t(index)];
    if (isNull(size)) return QVariant();
    return QVariant(readBlob(index, 0, size.toLongLong()));
  }
  return row_[size_t(index)];
}

long long RecordsetImpl::size(int index) {
  const ColumnMeta& meta = column(index);
  if ((mode_ != EditMode::None && pending_[size_t(index)]) || mode_ == EditMode::Add || !keyset_ ||
      !meta.lazyBlob) {
    const QVariant v = value(index);
    return meta.type == FieldType::LongBinary ? asBytes(v).size() : lengthOf(v);
  }
  ensureCurrent();
  const QVariant& size = row_[size_t(index)];
  return isNull(size) ? 0 : size.toLongLong();
}

QByteArray RecordsetImpl::chunk(int index, long long offset, long long bytes) {
  const ColumnMeta& meta = column(index);
  if (offset < 0 || bytes < 0) throw DaoError::make(err::InvalidArgument);
  if ((mode_ != EditMode::None && pending_[size_t(index)]) || mode_ == EditMode::Add || !keyset_ ||
      !meta.lazyBlob) {
    const QByteArray all = asBytes(value(index));
    if (offset >= all.size()) return QByteArray();
    return all.mid(qsizetype(offset), qsizetype(std::min<long long>(bytes, all.size() - offset)));
  }
  ensureCurrent();
  if (isNull(row_[size_t(index)])) return QByteArray();
  return readBlob(index, offset, bytes);
}

QByteArray RecordsetImpl::readBlob(int index, long long offset, long long bytes) {
  const long long key = keys_[size_t(pos_)];
  const unsigned long long version = conn_->changeCount();
  auto part = [&](const QByteArray& all) {
    if (offset >= all.size()) return QByteArray();
    return all.mid(qsizetype(offset), qsizetype(std::min<long long>(bytes, all.size() - offset)));
  };
  if (blobCache_.valid && blobCache_.key == key && blobCache_.column == index &&
      blobCache_.version == version) {
    return part(blobCache_.bytes);
  }
  sqlite3_blob* blob = nullptr;
  const QByteArray table = table_.toUtf8();
  const QByteArray column = columns_[size_t(index)].origin.toUtf8();
  // Opened and closed within the call: an open blob handle would keep a
  // transaction going, holding up writers here and in other processes.
  int rc =
      sqlite3_blob_open(conn_->db(), "main", table.constData(), column.constData(), key, 0, &blob);
  if (rc != SQLITE_OK) {
    const DaoError failure = conn_->error(rc);  // before the close clears the message
    sqlite3_blob_close(blob);
    // Changed since the row was read: gone, or Null now.
    const QVariant kind =
        conn_->scalar(QStringLiteral("SELECT typeof(%1) FROM %2 WHERE _rowid_ = ?1")
                          .arg(quoteName(columns_[size_t(index)].origin), quoteName(table_)),
                      {key});
    if (isNull(kind)) throw DaoError::make(err::RecordDeleted);
    if (kind.toString() == QLatin1String("null")) return QByteArray();
    throw failure;
  }
  const long long total = sqlite3_blob_bytes(blob);
  const bool whole = total <= kWholeBlob;
  const long long from = whole ? 0 : offset;
  QByteArray out;
  if (from < total) {
    out.resize(qsizetype(whole ? total : std::min(bytes, total - offset)));
    rc = sqlite3_blob_read(blob, out.data(), int(out.size()), int(from));
  }
  sqlite3_blob_close(blob);
  if (rc != SQLITE_OK) throw conn_->error(rc);
  if (!whole) return out;
  blobCache_ = {key, index, version, out, true};
  return part(out);
}

void RecordsetImpl::setValue(int index, const QVariant& value) {
  const ColumnMeta& meta = column(index);
  if (mode_ == EditMode::None) throw DaoError::make(err::UpdateWithoutEdit);
  if (meta.origin.isEmpty()) throw DaoError::make(err::FieldNotUpdatable);
  if (meta.autoNumber) {
    // An explicit key is taken for a new row, never changed on an old one.
    if (mode_ != EditMode::Add || isNull(value)) throw DaoError::make(err::FieldNotUpdatable);
    const QVariant key = convertForField(value, FieldType::Long, 0);
    newKey_ = key.toLongLong();
    pending_[size_t(index)] = key;
    return;
  }
  pending_[size_t(index)] = convertForField(value, meta.type, meta.size);
}

void RecordsetImpl::appendChunk(int index, const QByteArray& bytes) {
  const ColumnMeta& meta = column(index);
  if (mode_ == EditMode::None) throw DaoError::make(err::UpdateWithoutEdit);
  if (meta.origin.isEmpty()) throw DaoError::make(err::FieldNotUpdatable);
  if (meta.type != FieldType::LongBinary && meta.type != FieldType::Memo) {
    throw DaoError::make(err::InvalidFieldType);
  }
  // The first chunk of an edit replaces what the field held; later ones add.
  QByteArray data = pending_[size_t(index)] ? asBytes(*pending_[size_t(index)]) : QByteArray();
  const long long limit = sqlite3_limit(conn_->db(), SQLITE_LIMIT_LENGTH, -1);
  if (data.size() + bytes.size() > limit) throw DaoError::make(err::FieldTooSmall);
  data += bytes;
  pending_[size_t(index)] = QVariant(data);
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

long long RecordsetImpl::nextAutoNumber() {
  return conn_
      ->scalar(QStringLiteral(
                   "SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = ?1), 0),"
                   " coalesce((SELECT max(_rowid_) FROM %1), 0)) + 1")
                   .arg(quoteName(table_)),
               {table_})
      .toLongLong();
}

void RecordsetImpl::addNew() {
  ensureCanChange();
  leaveRow();
  mode_ = EditMode::Add;
  // The new row's number is known at once, as callers read it before Update.
  if (!autoColumn_.isEmpty()) newKey_ = nextAutoNumber();
}

void RecordsetImpl::edit() {
  ensureCanChange();
  ensureCurrent();
  pending_.assign(columns_.size(), std::nullopt);
  mode_ = EditMode::InProgress;
  editKey_ = keys_[size_t(pos_)];
}

void RecordsetImpl::update() {
  ensureOpen();
  if (mode_ == EditMode::None) throw DaoError::make(err::UpdateWithoutEdit);
  QStringList names;
  QVariantList values;
  for (int i = 0; i < int(columns_.size()); ++i) {
    const ColumnMeta& meta = columns_[size_t(i)];
    if (!pending_[size_t(i)] || meta.autoNumber) continue;
    if (names.contains(meta.origin, Qt::CaseInsensitive)) continue;  // selected twice
    names << quoteName(meta.origin);
    values << convertForField(*pending_[size_t(i)], meta.type, meta.size);
  }
  if (mode_ == EditMode::Add) {
    if (newKey_ && !autoColumn_.isEmpty()) {
      names.prepend(quoteName(autoColumn_));
      values.prepend(QVariant(qlonglong(*newKey_)));
    }
    QString sql = QStringLiteral("INSERT INTO ") + quoteName(table_);
    if (names.isEmpty()) {
      sql += QStringLiteral(" DEFAULT VALUES");
    } else {
      QStringList marks;
      for (int i = 1; i <= names.size(); ++i) marks << QStringLiteral("?%1").arg(i);
      sql += QStringLiteral(" (%1) VALUES (%2)")
                 .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }
    Statement s = conn_->prepare(sql, Access::Caller);
    s.bindAll(values);
    s.step();
    const long long key = newKey_ ? *newKey_ : sqlite3_last_insert_rowid(conn_->db());
    // The new row joins the set at its end; the current row stays current.
    const bool wasAtEnd = eof();
    keys_.push_back(key);
    if (wasAtEnd) pos_ = static_cast<long long>(keys_.size());
  } else if (!names.isEmpty()) {
    QStringList sets;
    for (int i = 0; i < names.size(); ++i)
      sets << QStringLiteral("%1 = ?%2").arg(names[i]).arg(i + 1);
    Statement s = conn_->prepare(QStringLiteral("UPDATE %1 SET %2 WHERE _rowid_ = ?%3")
                                     .arg(quoteName(table_), sets.join(QStringLiteral(", ")))
                                     .arg(names.size() + 1),
                                 Access::Caller);
    values << QVariant(qlonglong(editKey_));
    s.bindAll(values);
    s.step();
    if (sqlite3_changes(conn_->db()) == 0) throw DaoError::make(err::RecordDeleted);
  }
  mode_ = EditMode::None;
  pending_.assign(columns_.size(), std::nullopt);
  newKey_.reset();
  rowLoaded_ = false;
}

void RecordsetImpl::cancelUpdate() {
  ensureOpen();
  if (mode_ == EditMode::None) throw DaoError::make(err::UpdateWithoutEdit);
  mode_ = EditMode::None;
  pending_.assign(columns_.size(), std::nullopt);
  newKey_.reset();
}

void RecordsetImpl::deleteCurrent() {
  ensureCanChange();
  mode_ = EditMode::None;
  pending_.assign(columns_.size(), std::nullopt);
  newKey_.reset();
  ensureCurrent();
  const long long key = keys_[size_t(pos_)];
  Statement s = conn_->prepare(
      QStringLiteral("DELETE FROM %1 WHERE _rowid_ = ?1").arg(quoteName(table_)), Access::Caller);
  s.bindAll({QVariant(qlonglong(key))});
  s.step();
  if (sqlite3_changes(conn_->db()) == 0) throw DaoError::make(err::RecordDeleted);
  deleted_.insert(key);
  rowLoaded_ = false;
}

}  // namespace dao::detail
