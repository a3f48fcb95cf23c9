/*
 * Holds table definitions in two states, told apart by appended_. Before the table exists, fields
 * and indexes gather in memory in newFields_ and newIndexes_, and create hands them to the catalog
 * in one call. From then on reads and changes go straight to detail::catalog and no list is kept
 * here. A FieldDef is split the same way by conn_: with a connection its setters change the table,
 * without one they change just the description.
 */
#include "platform/dao/table_def.h"

#include <algorithm>

#include "platform/dao/connection.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/schema_catalog.h"

namespace dao {
namespace {

// A property added to FieldDef must be copied here and back in TableDef::fields, or it is lost on
// the way to or from the catalog.
detail::ColumnInfo toColumn(const FieldDef& f) {
  detail::ColumnInfo c;
  c.name = f.name();
  c.type = f.type();
  c.size = f.size();
  c.allowZeroLength = f.allowZeroLength();
  c.defaultValue = f.defaultValue();
  c.autoIncrement = f.autoIncrement();
  return c;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

FieldDef::FieldDef(const QString& name, FieldType type, int size)
    : name_(name), type_(type), size_(size) {}

void FieldDef::setSize(int size) {
  // The table is changed first: when the catalog throws, size_ keeps its old value. The two
  // setters below keep the same order.
  if (conn_) detail::catalog::setSize(*conn_, table_, name_, size);
  size_ = size;
}

void FieldDef::setAllowZeroLength(bool allow) {
  if (conn_) detail::catalog::setAllowZeroLength(*conn_, table_, name_, allow);
  allowZeroLength_ = allow;
}

void FieldDef::setDefaultValue(const QVariant& value) {
  if (conn_) detail::catalog::setDefault(*conn_, table_, name_, value);
  default_ = value;
}

void FieldDef::setAutoIncrement(bool on) {
  // Setting the value the field already has is accepted, even on a table's field.
  if (conn_ && on != autoIncrement_) throw DaoError::make(err::InvalidOperation);
  autoIncrement_ = on;
}

TableDef::TableDef(std::shared_ptr<detail::Connection> conn, QString name, bool appended)
    : conn_(std::move(conn)), name_(std::move(name)), appended_(appended) {}

void TableDef::ensureUsable() const {
  // A default-constructed TableDef has no connection.
  if (!conn_) throw DaoError::make(err::ObjectInvalid);
  conn_->ensureOpen();
}

// Reads the catalog anew on each call for an existing table, so changes made elsewhere show up.
// The fields returned are copies, but conn_ and table_ let their setters reach the table, and the
// shared conn_ keeps the Connection alive.
std::vector<FieldDef> TableDef::fields() const {
  ensureUsable();
  if (!appended_) return newFields_;
  std::vector<FieldDef> out;
  for (const detail::ColumnInfo& c : detail::catalog::columns(*conn_, name_)) {
    FieldDef f(c.name, c.type, c.size);
    f.allowZeroLength_ = c.allowZeroLength;
    f.default_ = c.defaultValue;
    f.autoIncrement_ = c.autoIncrement;
    f.conn_ = conn_;
    f.table_ = name_;
    out.push_back(f);
  }
  return out;
}

FieldDef TableDef::field(const QString& name) const {
  for (const FieldDef& f : fields()) {
    if (sameName(f.name(), name)) return f;
  }
  throw DaoError::make(err::ItemNotFound);
}

bool TableDef::hasField(const QString& name) const {
  const auto all = fields();
  return std::any_of(all.begin(), all.end(),
                     [&](const FieldDef& f) { return sameName(f.name(), name); });
}

std::vector<IndexDef> TableDef::indexes() const {
  ensureUsable();
  if (!appended_) return newIndexes_;
  std::vector<IndexDef> out;
  for (const detail::IndexInfo& i : detail::catalog::indexes(*conn_, name_)) {
    out.push_back({i.name, i.fields, i.unique, i.primary});
  }
  return out;
}

// Checks nothing: a bad name, type or size is reported by appendField.
FieldDef TableDef::createField(const QString& name, FieldType type, int size) const {
  return FieldDef(name, type, size);
}

void TableDef::appendField(const FieldDef& field) {
  ensureUsable();
  // A field read from a table cannot be appended again, not even to another table.
  if (field.isAppended()) throw DaoError::make(err::InvalidOperation);
  if (appended_) {
    detail::catalog::addColumn(*conn_, name_, toColumn(field));
    return;
  }
  // Called for its checks alone; the result is dropped and the field is stored as given.
  detail::catalog::normalized(toColumn(field));  // a bad description fails here, as it would later
  for (const FieldDef& f : newFields_) {
    // Names that differ only in case clash, as "Page" and "page" do.
    if (sameName(f.name(), field.name())) throw DaoError::make(err::FieldExists);
  }
  newFields_.push_back(field);
}

void TableDef::deleteField(const QString& name) {
  ensureUsable();
  if (appended_) {
    detail::catalog::dropColumn(*conn_, name_, name);
    return;
  }
  const auto it = std::find_if(newFields_.begin(), newFields_.end(),
                               [&](const FieldDef& f) { return sameName(f.name(), name); });
  if (it == newFields_.end()) throw DaoError::make(err::ItemNotFound);
  newFields_.erase(it);
}

void TableDef::appendIndex(const IndexDef& index) {
  ensureUsable();
  if (appended_) {
    detail::catalog::createIndex(*conn_, name_,
                                 {index.name, index.fields, index.unique, index.primary});
    return;
  }
  // Only the name is checked at this stage; the index's fields are passed to the catalog by
  // create.
  for (const IndexDef& i : newIndexes_) {
    if (sameName(i.name, index.name)) throw DaoError::make(err::IndexExists);
  }
  newIndexes_.push_back(index);
}

void TableDef::create() {
  ensureUsable();
  if (appended_) throw DaoError::make(err::TableExists, name_);
  std::vector<detail::ColumnInfo> columns;
  for (const FieldDef& f : newFields_) columns.push_back(toColumn(f));
  std::vector<detail::IndexInfo> indexes;
  for (const IndexDef& i : newIndexes_) indexes.push_back({i.name, i.fields, i.unique, i.primary});
  detail::catalog::createTable(*conn_, name_, columns, indexes);
  // Reached only when createTable did not throw. After a failure the lists are intact and the
  // definition is still new, so it can be corrected and appended again.
  appended_ = true;
  newFields_.clear();
  newIndexes_.clear();
}

}  // namespace dao
