#pragma once
// The layer's view of a database's tables: field types, sizes, zero-length
// rules and defaults, and the indexes, kept in SQLite's own schema plus the
// layer's table dao_fields, and enforced by triggers of the layer's own
// ("dao_<table>_..."), rebuilt whenever a rule changes:
//   - a Text value longer than its size raises 3163, an empty text in a field
//     that refuses zero-length strings raises 3315, for every write, by a
//     recordset or by SQL;
//   - a Boolean written as anything but -1 or 0 (Null included) is stored as
//     -1 when true and 0 otherwise;
//   - a number outside an Integer's (16-bit) or Long's (32-bit) range raises
//     3349.
// Text and Memo columns carry the Dutch collation. An autonumber field is
// the table's integer primary key with AUTOINCREMENT, so its numbers are
// never handed out twice; SQLite index names are "<table>.<index>".

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

#include "platform/dao/field_type.h"

namespace dao::detail {

class Connection;

struct ColumnInfo {
  QString name;
  FieldType type = FieldType::Text;
  int size = 0;                  // Text only
  bool allowZeroLength = false;  // Text and Memo only
  QVariant defaultValue;         // Null: none
  bool autoIncrement = false;    // the table's integer primary key
};

struct IndexInfo {
  QString name;
  QStringList fields;
  bool unique = false;
  bool primary = false;
};

namespace catalog {

// Tables of the callers; the layer's own and SQLite's are left out.
QStringList tableNames(Connection& c);
// The table's name as stored, found without regard to case.
std::optional<QString> findTable(Connection& c, const QString& name);
// Throws 3265 when the table is missing.
QString requireTable(Connection& c, const QString& name);

std::vector<ColumnInfo> columns(Connection& c, const QString& table);
// As columns, read anew; without rules (when they cannot be read) every
// text field allows zero-length strings and has no size limit but its own.
std::vector<ColumnInfo> columnsOf(Connection& c, const QString& table, bool withRules);
std::vector<IndexInfo> indexes(Connection& c, const QString& table);

// Each changes the schema in one savepoint, or not at all.
void createTable(Connection& c, const QString& table, const std::vector<ColumnInfo>& columns,
                 const std::vector<IndexInfo>& indexes);
void addColumn(Connection& c, const QString& table, const ColumnInfo& column);
void dropColumn(Connection& c, const QString& table, const QString& column);
void createIndex(Connection& c, const QString& table, const IndexInfo& index);
void setAllowZeroLength(Connection& c, const QString& table, const QString& column, bool allow);
void setSize(Connection& c, const QString& table, const QString& column, int size);
void setDefault(Connection& c, const QString& table, const QString& column, const QVariant& value);

// Takes away the layer's triggers of a table and makes them anew from its
// rules (repair copies rows between the two, as they were stored).
void dropRules(Connection& c, const QString& table);
void refreshRules(Connection& c, const QString& table);

// Brings the layer's triggers of a file made by an older version up to date
// (a writable connection, at open); marks a new file as current.
void upgradeRules(Connection& c);
void markRulesCurrent(Connection& c);

// Throws 3125 unless name is a valid table, field or index name.
void validateName(const QString& name);
// A field description checked and completed (Text size 255 when none is
// given); throws 3259, 3001 or 3421 for what cannot be stored.
ColumnInfo normalized(const ColumnInfo& column);

// The declared SQLite type of a field type, and back.
QString declaredType(FieldType type);
FieldType typeFromDeclared(const QString& declared);

}  // namespace catalog
}  // namespace dao::detail
