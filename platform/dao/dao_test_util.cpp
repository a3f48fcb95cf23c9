/*
 * Makes the scratch folders, the Items database and the raw file contents that the layer's tests
 * work on. The database is built through the layer's own create and table definition calls, so
 * those must work before a test that uses it can start.
 */
#include "platform/dao/dao_test_util.h"

#include <QFile>

#include "testsupport/test_environment.h"

namespace daotest {

QString scratch() { return testsupport::makeScratchDir(QStringLiteral("dao")); }

QString makeItemsDatabase(const QString& dir, const QString& name) {
  const QString path = dir + QLatin1Char('/') + name;
  dao::Database db = dao::Database::create(path, kConnect);
  dao::TableDef td = db.createTableDef(QStringLiteral("Items"));
  dao::FieldDef id = td.createField(QStringLiteral("ID"), dao::FieldType::Long);
  id.setAutoIncrement(true);
  td.appendField(id);
  dao::FieldDef nameField = td.createField(QStringLiteral("Name"), dao::FieldType::Text, 50);
  nameField.setAllowZeroLength(true);
  td.appendField(nameField);
  td.appendField(td.createField(QStringLiteral("Code"), dao::FieldType::Text, 10));
  td.appendField(td.createField(QStringLiteral("Flag"), dao::FieldType::Boolean));
  dao::FieldDef count = td.createField(QStringLiteral("Count"), dao::FieldType::Integer);
  // An autonumber, a default, a refused and an allowed empty text give tests one column for each
  // rule.
  count.setDefaultValue(1);
  td.appendField(count);
  td.appendField(td.createField(QStringLiteral("Notes"), dao::FieldType::Memo));
  td.appendField(td.createField(QStringLiteral("Data"), dao::FieldType::LongBinary));
  td.appendIndex({QStringLiteral("PrimaryKey"), {QStringLiteral("ID")}, true, true});
  td.appendIndex({QStringLiteral("Naam"), {QStringLiteral("Name")}, false, false});
  db.appendTableDef(td);
  // create() returns the database open exclusively, so a test could not open the path while this
  // one stayed open.
  db.close();
  return path;
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  // A file that cannot be opened gives the same empty result as an empty file.
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

}  // namespace daotest
