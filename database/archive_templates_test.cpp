// The empty template files: written byte for byte, keyed with the
// version-5 password, and holding exactly the archive's tables.

#include "database/archive_templates.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "database/archive_passwords.h"
#include "platform/dao/database.h"
#include "testsupport/test_environment.h"

namespace {

using dao::FieldType;

// Runs the body and turns a DaoError into its number, 0 meaning that nothing was thrown.
// Exceptions of other types pass through and fail the test.
int errorOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const dao::DaoError& e) {
    return e.number();
  }
  return 0;
}

// A file that cannot be opened reads as empty, so a caller comparing contents must also know that
// the expected bytes are not empty.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The expected layout is written out by hand here instead of being taken from the schema lists, so
// a wrong change there cannot confirm itself. A deliberate change of layout has to be made in both
// places.
struct ExpectedField {
  const char* name;
  FieldType type;
  int size;
  bool zeroLength;
  QVariant defaultValue;
  bool autoNumber;
};

struct ExpectedTable {
  const char* name;
  std::vector<ExpectedField> fields;
  std::vector<dao::IndexDef> indexes;
};

// The commonest shape: 50 characters, empty string allowed, no default. Template1 is also 50 long
// but refuses the empty string, so it is spelled out below.
const ExpectedField kText50(const char* name) {
  return {name, FieldType::Text, 50, true, QVariant(), false};
}

// Tables, fields and indexes are compared by position. The indexes stand in the order the database
// reports them, which is not the order of creation: the schema adds parentID before Naam, yet Naam
// is expected first.
std::vector<ExpectedTable> expectedMain() {
  return {
      {"Folders",
       {{"ID", FieldType::Long, 0, false, QVariant(), true},
        {"Parent", FieldType::Long, 0, false, QVariant(), false},
        {"IsFolder", FieldType::Boolean, 0, false, QVariant(false), false},
        kText50("Name"),
        kText50("Word1"),
        kText50("Word2"),
        kText50("Word3"),
        kText50("Word4"),
        kText50("Word5"),
        kText50("Word6"),
        kText50("Word7"),
        kText50("Word8"),
        kText50("Postal"),
        {"Date", FieldType::Text, 10, false, QVariant(), false},
        {"Notes", FieldType::Memo, 0, true, QVariant(), false},
        {"DatabaseID", FieldType::Long, 0, false, QVariant(0), false},
        {"Template1", FieldType::Text, 50, false, QVariant(), false},
        {"Template2", FieldType::Text, 100, false, QVariant(), false},
        {"Page", FieldType::Integer, 0, false, QVariant(1), false},
        {"Width", FieldType::Long, 0, false, QVariant(0), false},
        {"Height", FieldType::Long, 0, false, QVariant(0), false},
        {"Content", FieldType::Memo, 0, true, QVariant(), false}},
       {{"PrimaryKey", {"ID"}, true, true},
        {"Naam", {"Name"}, false, false},
        {"parentID", {"Parent"}, false, false}}},
      {"Databases",
       {{"ID", FieldType::Long, 0, false, QVariant(), true},
        {"Database", FieldType::Text, 255, false, QVariant(), false}},
       {{"PrimaryKey", {"ID"}, true, true}, {"ID", {"ID"}, false, false}}},
      {"Words",
       {{"Word", FieldType::Text, 50, false, QVariant(), false}},
       {{"Word", {"Word"}, false, false}}},
  };
}

std::vector<ExpectedTable> expectedSub() {
  return {{"Pictures",
           {{"ID", FieldType::Long, 0, false, QVariant(), true},
            {"Picture", FieldType::LongBinary, 0, false, QVariant(), false},
            {"Path", FieldType::Memo, 0, false, QVariant(), false}},
           {{"PrimaryKey", {"ID"}, true, true}}}};
}

// Checks that the database holds these tables and no others, with the same fields and indexes, and
// that each table is empty. An ASSERT that fails in here ends only this function, not the calling
// test.
void expectLayout(dao::Database& db, const std::vector<ExpectedTable>& tables) {
  QStringList names;
  for (const ExpectedTable& t : tables) names << t.name;
  EXPECT_EQ(db.tableNames(), names);
  for (const ExpectedTable& t : tables) {
    SCOPED_TRACE(t.name);
    const dao::TableDef td = db.tableDef(t.name);
    const auto fields = td.fields();
    // Must stop on a mismatch, since the loop below indexes both lists with one counter.
    ASSERT_EQ(fields.size(), t.fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      const ExpectedField& e = t.fields[i];
      SCOPED_TRACE(e.name);
      EXPECT_EQ(fields[i].name(), e.name);
      EXPECT_EQ(fields[i].type(), e.type);
      EXPECT_EQ(fields[i].size(), e.size);
      EXPECT_EQ(fields[i].allowZeroLength(), e.zeroLength);
      EXPECT_EQ(fields[i].defaultValue(), e.defaultValue);
      EXPECT_EQ(fields[i].autoIncrement(), e.autoNumber);
    }
    const auto indexes = td.indexes();
    ASSERT_EQ(indexes.size(), t.indexes.size());
    for (size_t i = 0; i < indexes.size(); ++i) {
      EXPECT_EQ(indexes[i].name, t.indexes[i].name);
      EXPECT_EQ(indexes[i].fields, t.indexes[i].fields);
      EXPECT_EQ(indexes[i].unique, t.indexes[i].unique);
      EXPECT_EQ(indexes[i].primary, t.indexes[i].primary);
    }
    EXPECT_EQ(
        db.openRecordset(QString("SELECT COUNT(*) AS N FROM %1").arg(t.name)).value("N").toInt(),
        0);
  }
}

TEST(ArchiveTemplates, WrittenByteForByteWithTheArchiveLayout) {
  const QString dir = testsupport::makeScratchDir();
  const struct {
    archive::Template which;
    const char* file;
    std::vector<ExpectedTable> layout;
  } cases[] = {
      {archive::Template::Folders, "Scanbase30.dat", expectedMain()},
      {archive::Template::Pictures, "Scanbase30_1.pdb", expectedSub()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = dir + "/" + c.file;
    archive::writeTemplate(c.which, path);
    EXPECT_EQ(readFile(path), archive::templateBytes(c.which));
    // Rules out that the comparison above passed with two empty arrays, as it would if the file
    // could not be read and the template had no bytes.
    EXPECT_GT(archive::templateBytes(c.which).size(), 4096);

    // The key is checked from both sides: the version-4 password and no password at all both end
    // in error 3031, and only then is the file opened with the version-5 one.
    EXPECT_EQ(errorOf([&] {
                dao::Database::open(path, false, false,
                                    archive::connectString(archive::PasswordRole::Version4));
              }),
              3031);
    EXPECT_EQ(errorOf([&] { dao::Database::open(path, false, false, QString()); }), 3031);
    dao::Database db = dao::Database::open(path, false, true,
                                           archive::connectString(archive::PasswordRole::Version5));
    expectLayout(db, c.layout);
  }
}

TEST(ArchiveTemplates, NeverOverwritesAFile) {
  const QString dir = testsupport::makeScratchDir();
  const QString path = dir + "/Scanbase30.dat";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("keep me");
  // Closing flushes the text to disk, so that the final comparison finds it if writeTemplate
  // leaves the file alone.
  f.close();
  try {
    archive::writeTemplate(archive::Template::Folders, path);
    // Reached only if writeTemplate returned without throwing.
    ADD_FAILURE() << "an existing file was accepted";
  } catch (const archive::TemplateWriteError& e) {
    EXPECT_EQ(e.number(), 58);
  }
  EXPECT_EQ(readFile(path), QByteArray("keep me"));
  // Nothing exists at this path, so the check for an existing file passes and the missing parent
  // folder is what gives 76.
  try {
    archive::writeTemplate(archive::Template::Pictures, dir + "/missing/x.pdb");
    ADD_FAILURE() << "a missing folder was accepted";
  } catch (const archive::TemplateWriteError& e) {
    EXPECT_EQ(e.number(), 76);
  }
}

// Tries the rules by writing to fresh copies: which fields refuse an empty string, which defaults
// a new row takes, how long a text may be, and that a picture row can carry its document's ID.
TEST(ArchiveTemplates, RulesOfTheArchiveTablesHold) {
  const QString dir = testsupport::makeScratchDir();
  archive::writeTemplate(archive::Template::Folders, dir + "/Scan.dat");
  archive::writeTemplate(archive::Template::Pictures, dir + "/Scan_1.pdb");
  const QString connect = archive::connectString(archive::PasswordRole::Version5);
  dao::Database main = dao::Database::open(dir + "/Scan.dat", false, false, connect);
  dao::Database sub = dao::Database::open(dir + "/Scan_1.pdb", false, false, connect);
  const struct {
    dao::Database* db;
    const char* table;
    const char* field;
    bool refusesEmpty;
  } cases[] = {
      {&main, "Folders", "Template1", true}, {&main, "Folders", "Template2", true},
      {&main, "Folders", "Date", true},      {&main, "Databases", "Database", true},
      {&main, "Words", "Word", true},        {&sub, "Pictures", "Path", true},
      {&main, "Folders", "Name", false},     {&main, "Folders", "Notes", false},
      {&main, "Folders", "Content", false},  {&main, "Folders", "Word8", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + "." + c.field);
    // Table and field names cannot be bound as parameters, so they are put into the text; the
    // value itself is bound to ?1.
    const QString insert = QString("INSERT INTO %1(%2) VALUES (?1)").arg(c.table, c.field);
    // Error 3315 is the refusal of an empty string; where the field allows one, the insert
    // succeeds and leaves a row behind.
    EXPECT_EQ(errorOf([&] { c.db->execute(insert, {QString("")}); }), c.refusesEmpty ? 3315 : 0);
    // Null is accepted in all ten fields, also in those that refuse an empty string, because no
    // field is required.
    EXPECT_EQ(errorOf([&] { c.db->execute(insert, {QVariant()}); }), 0);
  }

  // A new document row takes the defaults; its picture row takes its ID.
  dao::Recordset folders = main.openRecordset("SELECT * FROM FOLDERS WHERE ID = NULL");
  // A comparison with NULL is never true in SQL, so this recordset opens without rows and serves
  // only for adding one. The new ID can be read right after addNew, before update stores the row.
  folders.addNew();
  const int id = folders.value("ID").toInt();
  folders.setValue("Name", "Invoice 0001");
  folders.update();
  dao::Recordset row = main.openRecordset("SELECT * FROM Folders WHERE ID = ?1", {id});
  // Parent has no default and stays Null, unlike DatabaseID, Page and Width, whose defaults are
  // checked below.
  EXPECT_TRUE(row.field("Parent").isNull());
  EXPECT_EQ(row.value("IsFolder"), QVariant(false));
  EXPECT_EQ(row.value("DatabaseID").toInt(), 0);
  EXPECT_EQ(row.value("Page").toInt(), 1);
  EXPECT_EQ(row.value("Width").toInt(), 0);
  EXPECT_TRUE(row.field("Template1").isNull());
  // Name holds 50 characters, so 51 are refused with 3163 instead of being cut off.
  EXPECT_EQ(errorOf([&] { main.execute("UPDATE Folders SET Name = ?1", {QString(51, 'n')}); }),
            3163);

  // The loop above left eleven rows in Folders (three fields took one insert, four took two) but
  // one in Pictures, so the document's ID is still free here. Setting it by hand must work
  // although the column numbers itself, because this shared ID is what ties a picture to its
  // document.
  dao::Recordset pictures =
      sub.openRecordset("SELECT ID, PICTURE, PATH FROM PICTURES WHERE ID = ?1", {id});
  pictures.addNew();
  pictures.setValue("ID", id);
  pictures.update();
  EXPECT_EQ(sub.openRecordset("SELECT COUNT(*) AS N FROM Pictures WHERE ID = ?1", {id})
                .value("N")
                .toInt(),
            1);
}

}  // namespace
