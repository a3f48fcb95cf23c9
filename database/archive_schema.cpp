/*
 * Describes the main and sub database tables as data, then turns such a description into real
 * tables. Small helpers fill in the common field shapes, the two make functions assemble them, and
 * the public accessors build each list once and hand out the same one afterwards. createTables
 * copies the settings of whichever list it is given into the database, so a change of layout
 * belongs in the lists.
 */
#include "database/archive_schema.h"

namespace archive {
namespace {

using dao::FieldType;

FieldSpec autoNumber(const char* name) {
  return {name, FieldType::Long, 0, false, QVariant(), true};
}
// Without a second argument the default stays Null, so a new row holds Null there: Parent relies
// on this, while DatabaseID, Width and Height pass 0.
FieldSpec longField(const char* name, QVariant def = QVariant()) {
  return {name, FieldType::Long, 0, false, def};
}
// With zeroLength false the field refuses an empty string but still takes Null.
FieldSpec text(const char* name, int size, bool zeroLength) {
  return {name, FieldType::Text, size, zeroLength, QVariant()};
}
FieldSpec memo(const char* name, bool zeroLength) {
  return {name, FieldType::Memo, 0, zeroLength, QVariant()};
}

std::vector<TableSpec> makeMainTables() {
  TableSpec folders{"Folders", {}, {}};
  folders.fields = {
      autoNumber("ID"),
      longField("Parent"),
      {"IsFolder", FieldType::Boolean, 0, false, QVariant(false)},
      text("Name", 50, true),
  };
  // Word1 to Word8 go in here because the vector's order is the column order: after Name, before
  // Postal.
  for (int i = 1; i <= 8; ++i)
    folders.fields.push_back(text(qPrintable(QStringLiteral("Word%1").arg(i)), 50, true));
  const std::vector<FieldSpec> rest = {
      text("Postal", 50, true),
      text("Date", 10, false),
      memo("Notes", true),
      longField("DatabaseID", 0),
      text("Template1", 50, false),
      text("Template2", 100, false),
      {"Page", FieldType::Integer, 0, false, QVariant(1)},
      longField("Width", 0),
      longField("Height", 0),
      memo("Content", true),
  };
  folders.fields.insert(folders.fields.end(), rest.begin(), rest.end());
  folders.indexes = {
      {"PrimaryKey", {"ID"}, true, true},
      {"parentID", {"Parent"}, false, false},
      {"Naam", {"Name"}, false, false},
  };

  TableSpec databases{"Databases",
                      {autoNumber("ID"), text("Database", 255, false)},
                      {{"PrimaryKey", {"ID"}, true, true}, {"ID", {"ID"}, false, false}}};
  TableSpec words{"Words", {text("Word", 50, false)}, {{"Word", {"Word"}, false, false}}};
  return {folders, databases, words};
}

std::vector<TableSpec> makeSubTables() {
  TableSpec pictures{"Pictures",
                     {autoNumber("ID"),
                      {"Picture", FieldType::LongBinary, 0, false, QVariant()},
                      memo("Path", false)},
                     {{"PrimaryKey", {"ID"}, true, true}}};
  return {pictures};
}

}  // namespace

const std::vector<TableSpec>& mainDatabaseTables() {
  static const std::vector<TableSpec> tables = makeMainTables();
  return tables;
}

const std::vector<TableSpec>& subDatabaseTables() {
  static const std::vector<TableSpec> tables = makeSubTables();
  return tables;
}

void createTables(dao::Database& db, const std::vector<TableSpec>& tables) {
  for (const TableSpec& spec : tables) {
    dao::TableDef td = db.createTableDef(spec.name);
    for (const FieldSpec& f : spec.fields) {
      // Each field gets its settings before it is appended, and the table all its fields and
      // indexes before it joins the database.
      dao::FieldDef def = td.createField(f.name, f.type, f.size);
      def.setAllowZeroLength(f.allowZeroLength);
      def.setDefaultValue(f.defaultValue);
      def.setAutoIncrement(f.autoNumber);
      td.appendField(def);
    }
    for (const dao::IndexDef& index : spec.indexes) td.appendIndex(index);
    db.appendTableDef(td);
  }
}

}  // namespace archive
