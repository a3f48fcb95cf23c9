// Table and field definitions: making tables, adding and deleting fields,
// indexes, and the errors for what cannot be done.

#include <gtest/gtest.h>

#include "platform/dao/dao_test_util.h"
#include "platform/dao/database.h"

using daotest::errorOf;

namespace {

// SetUp runs before each test, so each begins with a newly opened database from makeItemsDatabase
// and its Items table.
class TableDefTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = dao::Database::open(daotest::makeItemsDatabase(daotest::scratch()), false, false,
                              daotest::kConnect);
  }
  dao::Database db_;
};

TEST_F(TableDefTest, DefinitionsReadBackAsMade) {
  const dao::TableDef td = db_.tableDef("items");
  // Looked up as "items", the table reports its stored spelling.
  EXPECT_EQ(td.name(), "Items");
  const struct {
    const char* name;
    dao::FieldType type;
    int size;
    bool zeroLength;
    QVariant defaultValue;
    bool autoIncrement;
  } expected[] = {
      {"ID", dao::FieldType::Long, 0, false, QVariant(), true},
      {"Name", dao::FieldType::Text, 50, true, QVariant(), false},
      {"Code", dao::FieldType::Text, 10, false, QVariant(), false},
      {"Flag", dao::FieldType::Boolean, 0, false, QVariant(), false},
      {"Count", dao::FieldType::Integer, 0, false, QVariant(1), false},
      {"Notes", dao::FieldType::Memo, 0, false, QVariant(), false},
      {"Data", dao::FieldType::LongBinary, 0, false, QVariant(), false},
  };
  const auto fields = td.fields();
  // ASSERT stops the test here on a wrong count; the loop would otherwise read past the end of
  // expected.
  ASSERT_EQ(fields.size(), std::size(expected));
  for (size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(fields[i].name(), expected[i].name);
    EXPECT_EQ(fields[i].type(), expected[i].type);
    EXPECT_EQ(fields[i].size(), expected[i].size);
    EXPECT_EQ(fields[i].allowZeroLength(), expected[i].zeroLength);
    EXPECT_EQ(fields[i].defaultValue(), expected[i].defaultValue);
    EXPECT_EQ(fields[i].autoIncrement(), expected[i].autoIncrement);
  }
  const auto indexes = td.indexes();
  // These two come with the fixture's table: the key on ID, and Naam, a plain index on Name that
  // later keeps Name from being deleted.
  ASSERT_EQ(indexes.size(), 2u);
  EXPECT_EQ(indexes[0].name, "PrimaryKey");
  EXPECT_EQ(indexes[0].fields, QStringList{"ID"});
  EXPECT_TRUE(indexes[0].primary && indexes[0].unique);
  EXPECT_EQ(indexes[1].name, "Naam");
  EXPECT_EQ(indexes[1].fields, QStringList{"Name"});
  EXPECT_FALSE(indexes[1].primary || indexes[1].unique);
}

TEST_F(TableDefTest, AddAndDeleteFieldsOfAFilledTable) {
  db_.execute("INSERT INTO Items(Name) VALUES ('a'), ('b')");
  dao::TableDef td = db_.tableDef("Items");
  dao::FieldDef page = td.createField("Page", dao::FieldType::Integer);
  // Set while page is still only a description, so the default goes to the table together with the
  // field.
  page.setDefaultValue(1);
  td.appendField(page);
  td.appendField(td.createField("Content", dao::FieldType::Memo));
  // The rows already hold 1 as the default, yet both count: the result is rows matched, not values
  // changed.
  EXPECT_EQ(db_.execute("UPDATE Items SET Page = 1 WHERE 1"), 2);
  db_.execute("INSERT INTO Items(Name) VALUES ('c')");
  dao::Recordset rs = db_.openRecordset("SELECT Name, Page, Content FROM Items ORDER BY Name");
  for (; !rs.eof(); rs.moveNext()) {
    // For 'a' and 'b' the 1 was written by the UPDATE; 'c', inserted after it without a Page,
    // shows that the default applies to new rows.
    EXPECT_EQ(rs.value("Page").toInt(), 1);
    EXPECT_TRUE(rs.field("Content").isNull());
  }
  // Clashes with Page, as field names ignore case.
  EXPECT_EQ(errorOf([&] { td.appendField(td.createField("page", dao::FieldType::Long)); }), 3191);

  td.deleteField("Content");
  // Flag comes from the fixture, so a field the table was made with can go as well, with rows
  // present.
  td.deleteField("Flag");
  EXPECT_FALSE(td.hasField("Content"));
  // SQLite's "no such column" is reported as a missing parameter.
  EXPECT_EQ(errorOf([&] { db_.openRecordset("SELECT Content FROM Items"); }), 3061);
  // Deleting two fields must not cost any rows: all three are still there.
  EXPECT_EQ(db_.openRecordset("SELECT COUNT(*) AS N FROM Items WHERE Name IN ('a', 'b', 'c')")
                .value("N")
                .toInt(),
            3);
  EXPECT_EQ(errorOf([&] { td.deleteField("Name"); }), 3280);  // in index Naam
  // ID is the autonumber key.
  EXPECT_EQ(errorOf([&] { td.deleteField("ID"); }), 3280);
  EXPECT_EQ(errorOf([&] { td.deleteField("Nope"); }), 3265);
  EXPECT_EQ(errorOf([&] { td.field("Nope"); }), 3265);
  // The rules of the remaining fields still hold.
  EXPECT_EQ(errorOf([&] { db_.execute("INSERT INTO Items(Code) VALUES ('')"); }), 3315);
}

// Follows one definition from a list in memory to a real table, so the same calls are tested
// before and after appendTableDef.
TEST_F(TableDefTest, NewTablesAndTheirErrors) {
  dao::TableDef memos = db_.createTableDef("Memos");
  for (const char* n : {"Id", "X", "Y", "Width", "Height"})
    memos.appendField(memos.createField(n, dao::FieldType::Long));
  memos.appendField(memos.createField("Expanded", dao::FieldType::Boolean));
  dao::FieldDef text = memos.createField("MemoText", dao::FieldType::Memo);
  text.setAllowZeroLength(true);
  memos.appendField(text);
  // The loop above already added X, so a lower-case x is taken.
  EXPECT_EQ(errorOf([&] {
              memos.appendField(memos.createField("x", dao::FieldType::Long));
              memos.appendField(memos.createField("X", dao::FieldType::Long));
            }),
            3191);
  // Removes X, again ignoring case; Memos is therefore made without it.
  memos.deleteField("x");
  db_.appendTableDef(memos);
  // appendTableDef turns this same object into the definition of the existing table.
  EXPECT_TRUE(memos.isAppended());
  EXPECT_EQ(db_.tableNames(), (QStringList{"Items", "Memos"}));
  // The empty string is accepted because MemoText allows zero length.
  EXPECT_EQ(db_.execute("INSERT INTO Memos(Id, MemoText) VALUES (1, '')"), 1);
  // Id is a plain Long here and no index was appended, so there is no key either.
  EXPECT_TRUE(db_.tableDef("Memos").indexes().empty());

  // createTableDef accepts the taken name; the clash with Memos, ignoring case, is reported on
  // appending.
  dao::TableDef again = db_.createTableDef("MEMOS");
  again.appendField(again.createField("Id", dao::FieldType::Long));
  EXPECT_EQ(errorOf([&] { db_.appendTableDef(again); }), 3010);
  EXPECT_EQ(errorOf([&] { db_.tableDef("Nope"); }), 3265);
  dao::TableDef empty = db_.createTableDef("Empty");
  // A table without fields cannot be made.
  EXPECT_EQ(errorOf([&] { db_.appendTableDef(empty); }), 3219);
  // createTableDef refuses these as table names at once. As field names they go to the catalog,
  // because memos is an existing table by now.
  for (const char* bad : {"", "a.b", "a!b", "[x]", " lead", "dao_meta", "sqlite_x"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(errorOf([&] { db_.createTableDef(bad); }), 3125);
    EXPECT_EQ(errorOf([&] { memos.appendField(memos.createField(bad, dao::FieldType::Long)); }),
              3125);
  }
  // Text holds at most 255 characters.
  EXPECT_EQ(errorOf([&] { memos.appendField(memos.createField("T", dao::FieldType::Text, 300)); }),
            3001);
  EXPECT_EQ(errorOf([&] { memos.appendField(memos.createField("T", dao::FieldType::Unknown)); }),
            3259);
}

TEST_F(TableDefTest, IndexesKeepKeysUnique) {
  dao::TableDef td = db_.tableDef("Items");
  // The two flags are unique and primary, in that order.
  td.appendIndex({"CodeKey", {"Code"}, true, false});
  EXPECT_EQ(errorOf([&] { td.appendIndex({"codekey", {"Name"}, false, false}); }), 3284);
  EXPECT_EQ(errorOf([&] { td.appendIndex({"Other", {"Nope"}, false, false}); }), 3265);
  db_.execute("INSERT INTO Items(Code) VALUES ('k')");
  // 'K' equals the stored 'k' in the unique index, which gives the duplicate key error.
  EXPECT_EQ(errorOf([&] { db_.execute("INSERT INTO Items(Code) VALUES ('K')"); }),
            3022);  // blind to case
  // PrimaryKey, Naam and CodeKey: the two refused indexes left nothing behind.
  EXPECT_EQ(td.indexes().size(), 3u);
}

}  // namespace
