/*
 * Creates and changes tables, columns and indexes in a SQLite file and reads their descriptions
 * back. What the CREATE TABLE text leaves out, the text sizes and the zero-length permission, is
 * kept in dao_fields and enforced by triggers. Changes to columns run inside a savepoint and make
 * the triggers last, since these are generated from the schema and dao_fields together.
 * Descriptions are cached on the connection, so a change invalidates that cache before and after.
 */
#include "platform/dao/schema_catalog.h"

#include <algorithm>

#include "platform/dao/connection.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/dutch_collation.h"
#include "platform/dao/sql_shape.h"
#include "platform/dao/value_convert.h"

namespace dao::detail::catalog {
namespace {

constexpr int kMaxTextSize = 255;

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool isText(FieldType t) { return t == FieldType::Text || t == FieldType::Memo; }

QString sqlString(const QString& text) {
  QString s = text;
  s.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Writes a default as SQL text. Booleans become -1 or 0, the two values the triggers allow, and
// doubles get 17 digits so that they read back as the same number: 0.1 is written as
// 0.10000000000000001.
QString literal(const QVariant& v, FieldType type) {
  if (isNull(v)) return QStringLiteral("NULL");
  if (type == FieldType::Boolean) return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
  if (type == FieldType::Integer || type == FieldType::Long) return QString::number(v.toInt());
  if (type == FieldType::Double) return QString::number(v.toDouble(), 'g', 17);
  if (type == FieldType::LongBinary) {
    return QStringLiteral("X'") + QString::fromLatin1(v.toByteArray().toHex()) + QLatin1Char('\'');
  }
  return sqlString(v.toString());
}

// Turns the default that SQLite reports as source text back into a value, undoing the quoting of
// sqlString: 'it''s' gives it's. No default and the word NULL both give a null QVariant.
QVariant parseDefault(const QVariant& stored, FieldType type) {
  if (isNull(stored)) return QVariant();
  QString text = stored.toString().trimmed();
  if (text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) return QVariant();
  if (text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')) && text.size() >= 2) {
    text = text.mid(1, text.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    return convertForField(text, type == FieldType::Unknown ? FieldType::Memo : type, 0);
  }
  try {
    return convertForField(text, type, 0);
  } catch (const DaoError&) {
    // A default that does not convert to the column's type, such as an expression on a number
    // column, is passed on as its source text.
    return QVariant(text);
  }
}

// Size and zero-length permission do not appear here; recordRules stores them. The collation is
// part of the column, so comparisons, sorting and indexes on it use the Dutch order without naming
// it.
QString columnDefinition(const ColumnInfo& col) {
  QString def = quoteName(col.name) + QLatin1Char(' ') + declaredType(col.type);
  if (col.autoIncrement) def += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
  if (isText(col.type)) def += QStringLiteral(" COLLATE ") + QLatin1String(kCollationName);
  if (!isNull(col.defaultValue))
    def += QStringLiteral(" DEFAULT ") + literal(col.defaultValue, col.type);
  return def;
}

QString createTableSql(const QString& table, const std::vector<ColumnInfo>& cols) {
  QStringList defs;
  for (const ColumnInfo& col : cols) defs << columnDefinition(col);
  return QStringLiteral("CREATE TABLE ") + quoteName(table) + QStringLiteral(" (") +
         defs.join(QStringLiteral(", ")) + QLatin1Char(')');
}

void recordRules(Connection& c, const QString& table, const ColumnInfo& col) {
  c.run(
      QStringLiteral("INSERT OR REPLACE INTO dao_fields(tbl, fld, size, zero_length) "
                     "VALUES (?1, ?2, ?3, ?4)"),
      {table, col.name, col.type == FieldType::Text ? col.size : 0, col.allowZeroLength ? 1 : 0});
}

// The result points into cols, so the vector has to outlive it. A caller that passes a temporary,
// as setSize does, must copy the column in the same statement.
const ColumnInfo& requireColumn(const std::vector<ColumnInfo>& cols, const QString& name) {
  const auto it = std::find_if(cols.begin(), cols.end(),
                               [&](const ColumnInfo& c) { return sameName(c.name, name); });
  if (it == cols.end()) throw DaoError::make(err::ItemNotFound);
  return *it;
}

// Finds the layer's triggers by their dao_ prefix and leaves others alone. The table name is
// compared exactly, so it must be the stored spelling that requireTable returns. The names are
// gathered and the statement let go first, so that nothing is dropped while sqlite_schema is being
// read.
void dropLayerTriggers(Connection& c, const QString& table) {
  Statement s = c.prepare(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'trigger' "
                                         "AND tbl_name = ?1 AND substr(name, 1, 4) = 'dao_'"),
                          Access::Internal);
  s.bindAll({table});
  QStringList names;
  while (s.step()) names << s.value(0).toString();
  s = Statement();
  for (const QString& name : names) c.exec(QStringLiteral("DROP TRIGGER ") + quoteName(name));
}

QString message(int number, const QString& table, const QString& column) {
  // Gives text such as 'DAO-3163 Folders.Name', already quoted for use in RAISE. Both names go in
  // with one arg call, so a name that itself contains %3 is not filled in again.
  return sqlString(QStringLiteral("DAO-%1 %2.%3").arg(number).arg(table, column));
}

// Makes up to four triggers: two that refuse bad values before an insert or update, and two that
// bring Booleans to 0 or -1 afterwards. The layer's old triggers must be gone, since the names are
// the same, and dao_fields must already hold the new rules.
void createLayerTriggers(Connection& c, const QString& table) {
  c.invalidateCatalog();  // the rules as they are now, not as first read
  const auto cols = columns(c, table);
  const QString t = quoteName(table);
  QStringList checks;
  QStringList checked;
  QStringList bools;
  for (const ColumnInfo& col : cols) {
    const QString n = QStringLiteral("NEW.") + quoteName(col.name);
    if (col.type == FieldType::Text && col.size > 0) {
      // For Null the length is Null and the comparison is not true, so Null passes this check and
      // the zero-length check below.
      checks << QStringLiteral("WHEN length(%1) > %2 THEN RAISE(ABORT, %3)")
                    .arg(n)
                    .arg(col.size)
                    .arg(message(3163, table, col.name));
    }
    if (isText(col.type) && !col.allowZeroLength) {
      checks << QStringLiteral("WHEN length(%1) = 0 THEN RAISE(ABORT, %2)")
                    .arg(n, message(3315, table, col.name));
    }
    // Repeats the conditions of the two checks above, so that a column with either or both is
    // listed once for UPDATE OF. A Memo that allows empty text has no check and is left out.
    if (isText(col.type) &&
        ((col.type == FieldType::Text && col.size > 0) || !col.allowZeroLength)) {
      checked << quoteName(col.name);
    }
    // Integer and Long keep their ranges for SQL writes too, as recordsets do.
    if ((col.type == FieldType::Integer || col.type == FieldType::Long) && !col.autoIncrement) {
      // An Integer of 32767 passes and 32768 is refused with 3349. The autonumber is exempt: in a
      // BEFORE INSERT trigger its value is not yet known unless the statement gave one.
      const bool small = col.type == FieldType::Integer;
      checks << QStringLiteral("WHEN typeof(%1) IN ('integer', 'real') AND (%1 < %2 OR %1 > %3) "
                               "THEN RAISE(ABORT, %4)")
                    .arg(n)
                    .arg(small ? -32768LL : -2147483648LL)
                    .arg(small ? 32767LL : 2147483647LL)
                    .arg(message(3349, table, col.name));
      checked << quoteName(col.name);
    }
    if (col.type == FieldType::Boolean) bools << quoteName(col.name);
  }
  if (!checks.isEmpty()) {
    // One CASE holds the checks in column order; the first that is true aborts the statement. With
    // none true the CASE gives Null and the write goes on.
    const QString body = QStringLiteral(" BEGIN SELECT CASE ") + checks.join(QLatin1Char(' ')) +
                         QStringLiteral(" END; END");
    c.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2")
               .arg(quoteName(QStringLiteral("dao_%1_check_insert").arg(table)), t) +
           body);
    // Runs only when a checked column is among those set. An update of other columns therefore
    // succeeds on a row whose stored text breaks a rule that was tightened later.
    c.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE OF %2 ON %3")
               .arg(quoteName(QStringLiteral("dao_%1_check_update").arg(table)),
                    checked.join(QStringLiteral(", ")), t) +
           body);
  }
  // SQLite triggers cannot assign to NEW, so the value is corrected by a second UPDATE of the same
  // row: 1 becomes -1 and Null becomes 0. The WHEN clause skips rows that are already right, which
  // also keeps the correcting UPDATE from setting off another.
  if (!bools.isEmpty()) {
    QStringList when;
    QStringList set;
    for (const QString& b : bools) {
      when << QStringLiteral("NEW.%1 IS NULL OR NEW.%1 NOT IN (0, -1)").arg(b);
      set << QStringLiteral("%1 = CASE WHEN %1 IS NULL OR %1 = 0 THEN 0 ELSE -1 END").arg(b);
    }
    const QString body = QStringLiteral(" WHEN ") + when.join(QStringLiteral(" OR ")) +
                         QStringLiteral(" BEGIN UPDATE ") + t + QStringLiteral(" SET ") +
                         set.join(QStringLiteral(", ")) +
                         QStringLiteral(" WHERE _rowid_ = NEW._rowid_; END");
    c.exec(QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2")
               .arg(quoteName(QStringLiteral("dao_%1_bool_insert").arg(table)), t) +
           body);
    c.exec(QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3")
               .arg(quoteName(QStringLiteral("dao_%1_bool_update").arg(table)),
                    bools.join(QStringLiteral(", ")), t) +
           body);
  }
}

void rebuildTriggers(Connection& c, const QString& table) {
  dropLayerTriggers(c, table);
  createLayerTriggers(c, table);
}

// Drops what the connection knows of the schema before a change and again
// after it, whether the change went through or was rolled back.
class CatalogChange {
 public:
  // Declare this before the Savepoint: locals are destroyed in reverse order, so the savepoint has
  // ended, by commit or rollback, before the cache is dropped for the last time.
  explicit CatalogChange(Connection& c) : c_(c) { c_.invalidateCatalog(); }
  ~CatalogChange() { c_.invalidateCatalog(); }
  CatalogChange(const CatalogChange&) = delete;
  CatalogChange& operator=(const CatalogChange&) = delete;

 private:
  Connection& c_;
};

// SQLite index names are shared by the whole file, so the table name goes in front: Folders and
// Pictures may each have an index Parent. validateName refuses dots, which keeps the first dot as
// the divider; indexes() takes the prefix off again.
QString indexSqlName(const QString& table, const QString& index) {
  return table + QLatin1Char('.') + index;
}

bool indexExists(Connection& c, const QString& sqlName) {
  return !isNull(
      c.scalar(QStringLiteral(
                   "SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = ?1 COLLATE NOCASE"),
               {sqlName}));
}

// Leaves to its callers the check for a writable file, the stored spelling of the table, the
// savepoint and the cache. A field that is not in cols throws ItemNotFound.
void createIndexUnchecked(Connection& c, const QString& table, const std::vector<ColumnInfo>& cols,
                          const IndexInfo& index) {
  validateName(index.name);
  if (index.fields.isEmpty()) throw DaoError::make(err::InvalidOperation);
  const auto pk = std::find_if(cols.begin(), cols.end(),
                               [](const ColumnInfo& col) { return col.autoIncrement; });
  if (index.primary) {
    // The primary key is the autonumber field itself.
    if (pk == cols.end() || index.fields.size() != 1 || !sameName(index.fields[0], pk->name)) {
      throw DaoError::make(err::InvalidOperation);
    }
    // Nothing is created, because SQLite keeps the table itself in the order of this key.
    return;
  }
  QStringList fields;
  for (const QString& f : index.fields) fields << quoteName(requireColumn(cols, f).name);
  const QString sqlName = indexSqlName(table, index.name);
  // PrimaryKey is taken on a table with an autonumber, since indexes() lists the key under that
  // name.
  if (indexExists(c, sqlName) ||
      (pk != cols.end() && sameName(index.name, QStringLiteral("PrimaryKey")))) {
    throw DaoError::make(err::IndexExists);
  }
  c.exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
             .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), quoteName(sqlName),
                  quoteName(table), fields.join(QStringLiteral(", "))));
}

// SQLite changes a column's default only by making the table anew: the rows
// (with their row ids), indexes, autonumber counter and rules are carried over.
void rebuildTable(Connection& c, const QString& table, const std::vector<ColumnInfo>& cols) {
  // validateName refuses the dao_ prefix, so no table made through the layer can have this name.
  const QString tmp = QStringLiteral("dao_rebuild");
  // Indexes that SQLite made for a constraint have no SQL text and are skipped; CREATE TABLE
  // brings those by itself.
  Statement s = c.prepare(QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = 'index' AND "
                                         "tbl_name = ?1 AND sql IS NOT NULL"),
                          Access::Internal);
  s.bindAll({table});
  QStringList indexSql;
  while (s.step()) indexSql << s.value(0).toString();
  s = Statement();
  // Null when the table has no entry in sqlite_sequence, for instance because it has no
  // autonumber; the counter is then left alone below.
  const QVariant seq =
      c.scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?1"), {table});

  QStringList names;
  bool keyColumn = false;
  for (const ColumnInfo& col : cols) {
    names << quoteName(col.name);
    keyColumn = keyColumn || col.autoIncrement;
  }
  // The row id goes along by name unless a key column already carries it.
  if (!keyColumn) names.prepend(QStringLiteral("_rowid_"));
  const QString list = names.join(QStringLiteral(", "));
  // Neither table has layer triggers while the rows are copied, so they arrive as stored,
  // unchecked and unchanged.
  dropLayerTriggers(c, table);
  c.exec(createTableSql(tmp, cols));
  // The same column list serves both sides, so values are matched by name and not by position.
  c.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
             .arg(quoteName(tmp), list, quoteName(table)));
  c.exec(QStringLiteral("DROP TABLE ") + quoteName(table));
  c.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteName(tmp), quoteName(table)));
  // DROP TABLE took the old indexes with it, which frees their names. The saved texts name the
  // table, so they can run only after the rename.
  for (const QString& sql : indexSql) c.exec(sql);
  // The copy sets the counter to the highest key still present. If the counter stood at 10 and the
  // highest row left is 8, the next number would be 9, used before; putting back 10 makes it 11.
  // Entries under both names are removed first so that one remains.
  if (!isNull(seq)) {
    c.run(QStringLiteral("DELETE FROM sqlite_sequence WHERE name IN (?1, ?2)"), {table, tmp});
    c.run(QStringLiteral("INSERT INTO sqlite_sequence(name, seq) VALUES (?1, ?2)"), {table, seq});
  }
  createLayerTriggers(c, table);
}

}  // namespace

// The spellings must stay distinct, because typeFromDeclared recognises a column's type by them.
// Long has to be INTEGER: SQLite accepts AUTOINCREMENT with no other type name.
QString declaredType(FieldType type) {
  switch (type) {
    case FieldType::Boolean:
      return QStringLiteral("YESNO");
    case FieldType::Integer:
      return QStringLiteral("SMALLINT");
    case FieldType::Long:
      return QStringLiteral("INTEGER");
    case FieldType::Double:
      return QStringLiteral("DOUBLE");
    case FieldType::Text:
      return QStringLiteral("TEXT");
    case FieldType::Memo:
      return QStringLiteral("LONGTEXT");
    case FieldType::LongBinary:
      return QStringLiteral("LONGBLOB");
    case FieldType::Unknown:
      break;
  }
  return QString();
}

FieldType typeFromDeclared(const QString& declared) {
  const QString d = declared.trimmed().toUpper();
  // Exact spellings go first: SMALLINT contains INT and would otherwise come back as Long, and
  // LONGTEXT, as text, would be caught by the looser tests below.
  for (FieldType t : {FieldType::Boolean, FieldType::Integer, FieldType::Long, FieldType::Double,
                      FieldType::Text, FieldType::Memo, FieldType::LongBinary}) {
    if (d == declaredType(t)) return t;
  }
  // Columns made outside the layer, by SQLite's affinity rules.
  if (d.contains(QLatin1String("INT"))) return FieldType::Long;
  // The order of these tests counts. VARCHAR(20) becomes Memo, FLOATING POINT has already become
  // Long through the INT in POINT, and DATETIME matches nothing and ends as Unknown.
  if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("CLOB")) ||
      d.contains(QLatin1String("TEXT"))) {
    return FieldType::Memo;
  }
  if (d.isEmpty() || d.contains(QLatin1String("BLOB"))) return FieldType::LongBinary;
  if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) ||
      d.contains(QLatin1String("DOUB"))) {
    return FieldType::Double;
  }
  return FieldType::Unknown;
}

// Holds for table, field and index names alike. The dot is refused because it divides table and
// index in an SQL index name, and the dao_ and sqlite_ prefixes because tableNames hides such
// tables.
void validateName(const QString& name) {
  bool ok = !name.isEmpty() && name.size() <= 64 && !name.startsWith(QLatin1Char(' '));
  for (const QChar ch : name) {
    if (ch.unicode() < 0x20 || ch == u'.' || ch == u'!' || ch == u'`' || ch == u'[' || ch == u']') {
      ok = false;
    }
  }
  if (name.startsWith(QLatin1String("dao_"), Qt::CaseInsensitive) ||
      name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) {
    ok = false;
  }
  if (!ok) throw DaoError::make(err::InvalidName, name);
}

// Returns a checked copy in the form the rest relies on: Text has a size from 1 to 255, with 0
// taken as 255, other types have size 0, and types that are not text do not allow zero length. The
// default is converted last, against the settled type and size.
ColumnInfo normalized(const ColumnInfo& column) {
  ColumnInfo col = column;
  validateName(col.name);
  switch (col.type) {
    case FieldType::Boolean:
    case FieldType::Integer:
    case FieldType::Long:
    case FieldType::Double:
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::LongBinary:
      break;
    default:
      throw DaoError::make(err::InvalidFieldType);
  }
  if (col.type == FieldType::Text) {
    if (col.size == 0) col.size = kMaxTextSize;
    if (col.size < 0 || col.size > kMaxTextSize) throw DaoError::make(err::InvalidArgument);
  } else {
    col.size = 0;
  }
  if (!isText(col.type)) col.allowZeroLength = false;
  if (col.autoIncrement && col.type != FieldType::Long) throw DaoError::make(err::InvalidFieldType);
  col.defaultValue =
      isNull(col.defaultValue) ? QVariant() : convertForField(col.defaultValue, col.type, col.size);
  return col;
}

// Answers from the connection's cache when it can. The prefixes are compared with substr, since in
// a LIKE pattern the underscore would match any character.
QStringList tableNames(Connection& c) {
  auto& cache = c.catalogCache();
  if (cache.tables) return *cache.tables;
  Statement s = c.prepare(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND "
                                         "substr(name, 1, 4) <> 'dao_' AND "
                                         "substr(name, 1, 7) <> 'sqlite_' ORDER BY rowid"),
                          Access::Internal);
  QStringList names;
  while (s.step()) names << s.value(0).toString();
  cache.tables = names;
  return names;
}

std::optional<QString> findTable(Connection& c, const QString& name) {
  // The first round may use the cached list, the second reads it anew. A name that is found costs
  // no extra query; one that is missing costs a fresh read.
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (const QString& t : tableNames(c)) {
      if (sameName(t, name)) return t;
    }
    // Another connection may have made it since the list was read.
    c.catalogCache().tables.reset();
  }
  return std::nullopt;
}

// Returns the name as stored, not as asked for. Callers need that spelling because the queries on
// dao_fields and sqlite_schema compare names exactly.
QString requireTable(Connection& c, const QString& name) {
  const auto found = findTable(c, name);
  if (!found) throw DaoError::make(err::ItemNotFound);
  return *found;
}

// Keeps the result under the lower-case name until the cache is invalidated. recordRules does not
// touch the cache, so whoever changes rules has to do that before reading them here.
std::vector<ColumnInfo> columns(Connection& c, const QString& table) {
  auto& cached = c.catalogCache().columns;
  const QString key = table.toLower();
  if (const auto it = cached.find(key); it != cached.end()) return it->second;
  auto cols = columnsOf(c, table, true);
  c.catalogCache().columns[key] = cols;
  return cols;
}

// Joins SQLite's own description with the rules from dao_fields, past the cache. With withRules
// false no rule is read, and each text column comes out with size 0 and zero length allowed.
std::vector<ColumnInfo> columnsOf(Connection& c, const QString& table, bool withRules) {
  const QString createSql =
      c.scalar(QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?1"),
               {table})
          .toString();
  const bool autoIncrementTable =
      createSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);

  Statement rules =
      c.prepare(QStringLiteral("SELECT fld, size, zero_length FROM dao_fields WHERE tbl = ?1"),
                Access::Internal);
  rules.bindAll({table});
  struct Rule {
    QString field;
    int size;
    bool zeroLength;
  };
  std::vector<Rule> known;
  while (withRules && rules.step()) {
    known.push_back(
        {rules.value(0).toString(), rules.value(1).toInt(), rules.value(2).toInt() != 0});
  }

  Statement info = c.prepare(
      QStringLiteral("SELECT name, type, dflt_value, pk FROM pragma_table_info(?1) ORDER BY cid"),
      Access::Internal);
  info.bindAll({table});
  std::vector<ColumnInfo> cols;
  while (info.step()) {
    ColumnInfo col;
    col.name = info.value(0).toString();
    col.type = typeFromDeclared(info.value(1).toString());
    col.defaultValue = parseDefault(info.value(2), col.type);
    // A pk of 1 marks the first key column, which together with the Long type singles out the
    // autonumber.
    col.autoIncrement =
        autoIncrementTable && info.value(3).toInt() == 1 && col.type == FieldType::Long;
    const auto rule = std::find_if(known.begin(), known.end(),
                                   [&](const Rule& r) { return sameName(r.field, col.name); });
    if (rule != known.end()) {
      col.size = col.type == FieldType::Text ? rule->size : 0;
      col.allowZeroLength = isText(col.type) && rule->zeroLength;
    } else {
      col.allowZeroLength = isText(col.type);  // made outside the layer: no rule to keep
    }
    cols.push_back(col);
  }
  return cols;
}

std::vector<IndexInfo> indexes(Connection& c, const QString& table) {
  std::vector<IndexInfo> out;
  // The autonumber key has no index entry of its own in SQLite, so it is added from the columns
  // and comes first.
  for (const ColumnInfo& col : columns(c, table)) {
    if (col.autoIncrement) out.push_back({QStringLiteral("PrimaryKey"), {col.name}, true, true});
  }
  // Origin c means made by CREATE INDEX; indexes that SQLite made for a UNIQUE or PRIMARY KEY
  // constraint are not listed.
  Statement list = c.prepare(
      QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?1) WHERE origin = 'c' "
                     "ORDER BY name"),
      Access::Internal);
  list.bindAll({table});
  std::vector<std::pair<QString, bool>> found;
  while (list.step()) found.emplace_back(list.value(0).toString(), list.value(1).toInt() != 0);
  list = Statement();
  const QString prefix = table + QLatin1Char('.');
  for (const auto& [sqlName, unique] : found) {
    IndexInfo index;
    // Folders.Parent is listed as Parent; an index without the table prefix keeps its full name.
    index.name =
        sqlName.startsWith(prefix, Qt::CaseInsensitive) ? sqlName.mid(prefix.size()) : sqlName;
    index.unique = unique;
    Statement cols = c.prepare(
        QStringLiteral("SELECT name FROM pragma_index_info(?1) ORDER BY seqno"), Access::Internal);
    cols.bindAll({sqlName});
    while (cols.step()) index.fields << cols.value(0).toString();
    out.push_back(index);
  }
  return out;
}

void createTable(Connection& c, const QString& table, const std::vector<ColumnInfo>& columnsIn,
                 const std::vector<IndexInfo>& indexesIn) {
  c.ensureWritable();
  CatalogChange change(c);
  validateName(table);
  if (findTable(c, table)) throw DaoError::make(err::TableExists, table);
  if (columnsIn.empty()) throw DaoError::make(err::InvalidOperation);
  std::vector<ColumnInfo> cols;
  int autoCount = 0;
  for (const ColumnInfo& in : columnsIn) {
    const ColumnInfo col = normalized(in);
    // Compares with the columns accepted so far, so ID and id in one list count as a duplicate.
    for (const ColumnInfo& other : cols) {
      if (sameName(other.name, col.name)) throw DaoError::make(err::FieldExists);
    }
    autoCount += col.autoIncrement ? 1 : 0;
    cols.push_back(col);
  }
  if (autoCount > 1) throw DaoError::make(err::InvalidOperation);

  Savepoint sp(c);
  // Rules left from an earlier table of this name would otherwise be applied to the new one where
  // a field name matches.
  c.run(QStringLiteral("DELETE FROM dao_fields WHERE tbl = ?1"), {table});
  c.exec(createTableSql(table, cols));
  // The rules go in before createLayerTriggers, which reads them back from dao_fields.
  for (const ColumnInfo& col : cols) recordRules(c, table, col);
  for (const IndexInfo& index : indexesIn) createIndexUnchecked(c, table, cols, index);
  createLayerTriggers(c, table);
  sp.commit();
}

void addColumn(Connection& c, const QString& tableIn, const ColumnInfo& column) {
  c.ensureWritable();
  CatalogChange change(c);
  const QString table = requireTable(c, tableIn);
  const ColumnInfo col = normalized(column);
  for (const ColumnInfo& existing : columns(c, table)) {
    if (sameName(existing.name, col.name)) throw DaoError::make(err::FieldExists);
  }
  // SQLite cannot add a primary key column to an existing table.
  if (col.autoIncrement) throw DaoError::make(err::InvalidOperation);
  Savepoint sp(c);
  c.exec(
      QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoteName(table), columnDefinition(col)));
  recordRules(c, table, col);
  rebuildTriggers(c, table);
  sp.commit();
}

void dropColumn(Connection& c, const QString& tableIn, const QString& column) {
  c.ensureWritable();
  CatalogChange change(c);
  const QString table = requireTable(c, tableIn);
  const auto cols = columns(c, table);
  const ColumnInfo& col = requireColumn(cols, column);
  // SQLite does not drop a key column or the last column of a table; both are refused here with
  // the layer's own error.
  if (col.autoIncrement || cols.size() == 1) throw DaoError::make(err::FieldInIndex);
  for (const IndexInfo& index : indexes(c, table)) {
    for (const QString& f : index.fields) {
      if (sameName(f, col.name)) throw DaoError::make(err::FieldInIndex);
    }
  }
  Savepoint sp(c);
  // The triggers go first because SQLite refuses to drop a column that a trigger still mentions.
  dropLayerTriggers(c, table);
  c.exec(
      QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(quoteName(table), quoteName(col.name)));
  c.run(QStringLiteral("DELETE FROM dao_fields WHERE tbl = ?1 AND fld = ?2"), {table, col.name});
  createLayerTriggers(c, table);
  sp.commit();
}

void createIndex(Connection& c, const QString& tableIn, const IndexInfo& index) {
  c.ensureWritable();
  CatalogChange change(c);
  const QString table = requireTable(c, tableIn);
  Savepoint sp(c);
  createIndexUnchecked(c, table, columns(c, table), index);
  sp.commit();
}

// Stored rows are not examined: after a change to false, empty texts already there stay, and later
// writes are refused.
void setAllowZeroLength(Connection& c, const QString& tableIn, const QString& column, bool allow) {
  c.ensureWritable();
  CatalogChange change(c);
  const QString table = requireTable(c, tableIn);
  ColumnInfo col = requireColumn(columns(c, table), column);
  if (!isText(col.type)) throw DaoError::make(err::InvalidOperation);
  col.allowZeroLength = allow;
  Savepoint sp(c);
  recordRules(c, table, col);
  rebuildTriggers(c, table);
  sp.commit();
}

void setSize(Connection& c, const QString& tableIn, const QString& column, int size) {
  c.ensureWritable();
  CatalogChange change(c);
  const QString table = requireTable(c, tableIn);
  ColumnInfo col = requireColumn(columns(c, table), column);
  if (col.type != FieldType::Text) throw DaoError::make(err::InvalidOperation);
  if (size < 1 || size > kMaxTextSize) throw DaoError::make(err::InvalidArgument);
  // A smaller size must not cut what is stored.
  const QVariant longest = c.scalar(
      QStringLiteral("SELECT max(length(%1)) FROM %2").arg(quoteName(col.name), quoteName(table)));
  // With 40 characters as the longest text, size 40 is accepted and 39 refused. An empty table, or
  // one with only Nulls, gives Null and passes.
  if (!isNull(longest) && longest.toInt() > size) throw DaoError::make(err::FieldTooSmall);
  col.size = size;
  Savepoint sp(c);
  recordRules(c, table, col);
  rebuildTriggers(c, table);
  sp.commit();
}

// Leaves stored values as they are; the default counts for later inserts, and a null value removes
// it. The whole table is copied, so the cost grows with its rows.
void setDefault(Connection& c, const QString& tableIn, const QString& column,
                const QVariant& value) {
  c.ensureWritable();
  CatalogChange change(c);
  const QString table = requireTable(c, tableIn);
  auto cols = columns(c, table);
  auto it = std::find_if(cols.begin(), cols.end(),
                         [&](const ColumnInfo& col) { return sameName(col.name, column); });
  if (it == cols.end()) throw DaoError::make(err::ItemNotFound);
  it->defaultValue = isNull(value) ? QVariant() : convertForField(value, it->type, it->size);
  Savepoint sp(c);
  rebuildTable(c, table, cols);
  sp.commit();
}

// Removes the triggers but keeps the rows in dao_fields, so refreshRules can build them again.
void dropRules(Connection& c, const QString& table) { dropLayerTriggers(c, table); }

void refreshRules(Connection& c, const QString& table) { rebuildTriggers(c, table); }

namespace {
// The version of the layer's triggers; files with older ones get them anew
// at their first open for writing.
constexpr int kRulesVersion = 2;
}  // namespace

void markRulesCurrent(Connection& c) {
  c.run(QStringLiteral("INSERT OR REPLACE INTO dao_meta(key, value) VALUES ('rules', ?1)"),
        {kRulesVersion});
}

void upgradeRules(Connection& c) {
  // A file without the entry gives 0, which is below 2, so it is upgraded like one marked 1.
  if (c.scalar(QStringLiteral("SELECT value FROM dao_meta WHERE key = 'rules'")).toInt() >=
      kRulesVersion) {
    return;
  }
  try {
    CatalogChange change(c);
    Savepoint sp(c);
    // Loops over a copy of the names, as each rebuild empties the cache they came from.
    for (const QString& table : tableNames(c)) rebuildTriggers(c, table);
    // Marked inside the same savepoint as the rebuilding, so a failure halfway does not leave old
    // triggers under the new version.
    markRulesCurrent(c);
    sp.commit();
  } catch (const DaoError& e) {
    // Another writer is busy: the next open for writing tries again.
    if (e.number() != err::Locked) throw;
  }
}

}  // namespace dao::detail::catalog
