/*
 * Opens a recordset in one of three ways and keeps its current row loaded. A keyset stores the row
 * keys at open and reads rows by key, a window at a time; a snapshot reads the whole result into
 * rows_; a forward read keeps a live statement and one row. For a keyset, loadRow takes the row at
 * pos_ from window_ and has fetchWindow refill it when needed. The connection's change count,
 * stored with both row and window, tells when either must be read again.
 */
#include <sqlite3.h>

#include <algorithm>
#include <map>

#include "platform/dao/dao_error.h"
#include "platform/dao/recordset_impl.h"
#include "platform/dao/sql_shape.h"

namespace dao::detail {
namespace {

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// SQLite gives a null pointer for the table and origin name of an expression; the null string made
// here then fails the match in describeColumns.
QString columnText(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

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
    // The lookup goes by origin, not by result name, so SELECT Name AS N still finds the table's
    // column Name.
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
  // Here the select list is rebuilt from the origins; the result names were saved in cols before,
  // so aliases may go. The other branch keeps the caller's expressions and reads long binaries
  // whole.
  if (shape.plainColumns && allFromTable) {
    QStringList list;
    for (ColumnMeta& meta : cols) {
      meta.lazyBlob = meta.type == FieldType::LongBinary;
      // A long binary comes as its size in bytes, also when a damaged or
      // foreign file stores text or a number there.
      list << (meta.lazyBlob ? QStringLiteral("CASE typeof(%1) WHEN 'blob' THEN length(%1) "
                                              "WHEN 'null' THEN NULL "
                                              "ELSE length(CAST(%1 AS BLOB)) END")
                                   .arg(quoteName(meta.origin))
                             : quoteName(meta.origin));
    }
    // Neither statement repeats the caller's WHERE or ORDER BY: keys_ fixes which rows there are
    // and their order, so a row edited out of the filter is still found. The key comes last, at
    // the index fetchWindow expects.
    return QStringLiteral("SELECT %1, _rowid_ FROM %2 WHERE _rowid_")
               .arg(list.join(QStringLiteral(", ")), quoteName(table)) +
           inList;
  }
  // The select list may say i.Name, so the alias has to be declared again.
  const QString alias =
      shape.alias.isEmpty() ? QString() : QStringLiteral(" AS ") + quoteName(shape.alias);
  return QStringLiteral("SELECT %1, %4 FROM %2%3 WHERE %4")
             .arg(shape.selectList, quoteName(table), alias, keyExpr) +
         inList;
}

}  // namespace

// Returns false, with no member changed yet, when the statement cannot be a keyset, so another
// open can follow on the same object.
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
  // The key-only query has no second column for ORDER BY 2 to mean, and no computed alias to sort
  // by; such statements take their keys from main.
  if (shape.plainColumns && !shape.orderByPosition) {
    try {
      Statement k =
          conn_->prepare(QStringLiteral("SELECT ") + keyExpr + QLatin1Char(' ') + shape.fromOnward,
                         Access::Caller);
      k.bindAll(params);
      while (k.step()) keys.push_back(k.int64(0));
      keyed = true;
    } catch (const DaoError&) {
      // Keys read before the failure must go, or the full read from main below would add them
      // twice.
      keys.clear();
    }
  }
  if (!keyed) {
    while (main.step()) keys.push_back(main.int64(keyColumn));
  }

  // Has to run before cols is moved away, since it marks the lazyBlob columns that fetchWindow
  // later looks at.
  fetchSql_ = windowSql(shape, *table, keyExpr, allFromTable, kWindow, cols);
  keyset_ = true;
  table_ = *table;
  columns_ = std::move(cols);
  keys_ = std::move(keys);
  for (const ColumnInfo& c : tableColumns) {
    if (c.autoIncrement) autoColumn_ = c.name;
  }
  // With no keys, fetchWindow would reach for the key before the first one.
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

// Reads the first row at once, so an empty result shows at open; columns_ must be filled before
// that, as stepForward converts by its types.
void RecordsetImpl::openForward(const QString& sql, const QVariantList& params) {
  forward_ = true;
  cursor_ = conn_->prepare(sql, Access::Caller);
  cursor_.bindAll(params);
  for (int i = 0; i < cursor_.columnCount(); ++i) {
    ColumnMeta meta;
    meta.name = columnText(sqlite3_column_name(cursor_.get(), i));
    const char* declared = sqlite3_column_decltype(cursor_.get(), i);
    meta.type =
        declared ? catalog::typeFromDeclared(QString::fromUtf8(declared)) : FieldType::Unknown;
    columns_.push_back(meta);
  }
  stepForward();
}

// Leaves the next row in rows_, or rows_ empty at the end. After that cursor_ is empty too and
// further calls do nothing.
void RecordsetImpl::stepForward() {
  rows_.clear();
  if (!cursor_) return;
  bool more = false;
  try {
    more = cursor_.step();
  } catch (...) {
    // A failed statement is dropped before the error goes on, so a later call cannot step it
    // again.
    cursor_ = Statement();
    throw;
  }
  if (!more) {
    // Past the last row: the statement goes, and with it the read lock.
    cursor_ = Statement();
    return;
  }
  std::vector<QVariant> row;
  row.reserve(columns_.size());
  for (int i = 0; i < int(columns_.size()); ++i)
    row.push_back(cursor_.value(i, columns_[size_t(i)].type));
  rows_.push_back(std::move(row));
  ++passed_;
}

// pos_ must be a valid index into keys_. The early return does not compare positions, so whoever
// moves pos_ has to clear rowLoaded_.
void RecordsetImpl::loadRow() {
  const unsigned long long version = conn_->changeCount();
  if (rowLoaded_ && rowVersion_ == version) return;
  const long long key = keys_[size_t(pos_)];
  // A key in deleted_ counts as missing without a read, even if the table has a row with that key
  // again.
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
  // The statement has kWindow parameters whatever is left, so the last key fills the spare ones:
  // with 3 keys left, ?3 and those after it get the third. IN gives a row once however often its
  // key is listed.
  for (int i = 0; i < kWindow; ++i) {
    s.bind(i + 1, QVariant(qlonglong(keys_[size_t(from + std::min<long long>(i, count - 1))])));
  }
  // IN promises no order, so rows are collected by key and then put in the order of keys_.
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
  // An empty slot marks a key that found no row, which loadRow treats as missing. The old window
  // is replaced only after reading ends, so an error on the way leaves it with its own version.
  window_.assign(size_t(count), std::nullopt);
  for (long long i = 0; i < count; ++i) {
    const auto it = found.find(keys_[size_t(from + i)]);
    if (it != found.end()) window_[size_t(i)] = it->second;
  }
  windowStart_ = from;
  windowVersion_ = version;
}

}  // namespace dao::detail
