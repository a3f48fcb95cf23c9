// Field rules: Text sizes, zero-length strings, Null, number ranges,
// Booleans stored as -1, defaults, and rule changes on existing fields.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

#include "platform/dao/dao_test_util.h"
#include "platform/dao/database.h"

using daotest::errorOf;
using daotest::kConnect;

namespace {

// SetUp runs before each test, so rows left by one test's accepted writes are not there for the
// next. The path is kept so that a test can close db_ and open the same file again.
class FieldRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = daotest::makeItemsDatabase(daotest::scratch());
    db_ = dao::Database::open(path_, false, false, kConnect);
  }
  // The error of writing value into field, through a recordset and through
  // SQL; both must agree.
  int writeError(const QString& field, const QVariant& value, bool viaSql) {
    // The result is 0 when the write goes through, and the accepted row then stays in Items.
    return errorOf([&] {
      if (viaSql) {
        db_.execute("INSERT INTO Items(" + field + ") VALUES (?1)", {value});
        return;
      }
      // In SQL a comparison with NULL is never true, so this opens with no rows and serves only
      // for adding one.
      dao::Recordset rs = db_.openRecordset("SELECT * FROM Items WHERE ID = NULL");
      rs.addNew();
      rs.setValue(field, value);
      rs.update();
    });
  }
  QString path_;
  dao::Database db_;
};

TEST_F(FieldRulesTest, SizesZeroLengthAndNull) {
  const QString e50 = QString(50, QChar(0xE9));  // 50 characters, 100 bytes
  // Each clef takes two UTF-16 units, so size() is 20 here. Code has size 10 and must still take
  // it, which shows that the limit counts whole code points.
  const QString clef =
      QString::fromUtf8("\xF0\x9D\x84\x9E").repeated(10);  // 10 characters outside the BMP
  const struct {
    const char* field;
    QVariant value;
    int expected;
  } cases[] = {
      {"Name", QString(""), 0},  // zero-length allowed
      {"Name", e50, 0},          // size counts characters, not bytes
      {"Name", e50 + "x", 3163},
      {"Name", QVariant(), 0},
      {"Code", QString(""), 3315},  // zero-length refused
      {"Code", QVariant(), 0},      // Null is not zero-length
      {"Code", clef, 0},
      {"Code", clef + "x", 3163},
      {"Code", QString(" "), 0},
      {"Notes", QString(""), 3315},        // a Memo refuses zero-length by default
      {"Notes", QString(100000, 'n'), 0},  // and has no size
  };
  for (const auto& c : cases) {
    // Both ways of writing must give the same code, although only one of them passes through
    // setValue.
    for (bool viaSql : {false, true}) {
      // The length shown is in UTF-16 units, so a failing clef case reads as 20 chars, not 10.
      SCOPED_TRACE(QString("%1 <- %2 chars, sql %3")
                       .arg(c.field)
                       .arg(c.value.toString().size())
                       .arg(viaSql)
                       .toStdString());
      EXPECT_EQ(writeError(c.field, c.value, viaSql), c.expected);
    }
  }
  // A refused zero-length string is refused on change as well.
  db_.execute("INSERT INTO Items(Code) VALUES ('x')");
  EXPECT_EQ(errorOf([&] { db_.execute("UPDATE Items SET Code = ''"); }), 3315);
  dao::Recordset rs = db_.openRecordset("SELECT Code FROM Items WHERE Code = 'x'");
  rs.edit();
  EXPECT_EQ(errorOf([&] { rs.setValue("Code", QString(11, 'c')); }), 3163);  // at once
  // A zero-length string gets past setValue and is refused only by update, unlike the text that
  // was too long. The failed setValue before it left the edit open.
  rs.setValue("Code", "");
  EXPECT_EQ(errorOf([&] { rs.update(); }), 3315);  // on update
  // Drops the refused pending value, so the field reads as the stored text again.
  rs.cancelUpdate();
  EXPECT_EQ(rs.value("Code").toString(), "x");
}

// Conversion happens in setValue, so each result can be read back from the pending row and nothing
// has to be written.
TEST_F(FieldRulesTest, NumbersConvertOrFail) {
  const struct {
    const char* field;
    QVariant value;
    int expected;
    QVariant stored;
  } cases[] = {
      {"Count", 32767, 0, 32767},
      {"Count", -32768, 0, -32768},
      {"Count", 32768, 3349, QVariant()},
      {"Count", "12", 0, 12},
      {"Count", 2.5, 0, 2},  // rounded half to even
      {"Count", 3.5, 0, 4},
      {"Count", "twelve", 3421, QVariant()},
      {"Count", true, 0, -1},
      {"ID", 5, 0, 5},
      {"ID", "x", 3421, QVariant()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString("%1 <- %2").arg(c.field, c.value.toString()).toStdString());
    dao::Recordset rs = db_.openRecordset("SELECT * FROM Items WHERE ID = NULL");
    rs.addNew();
    EXPECT_EQ(errorOf([&] { rs.setValue(c.field, c.value); }), c.expected);
    if (c.expected == 0) {
      // Reads the pending value after conversion: the text "12" has become the number 12, and true
      // has become -1.
      EXPECT_EQ(rs.value(c.field), c.stored);
    }
    rs.cancelUpdate();
  }
}

// Plain SQL never goes through setValue, so the ranges must hold in the database itself, on insert
// and on update.
TEST_F(FieldRulesTest, NumberRangesHoldForSqlWrites) {
  dao::TableDef td = db_.tableDef("Items");
  // Total joins a table that already exists, so the range rule has to cover fields appended later
  // too.
  td.appendField(td.createField("Total", dao::FieldType::Long));
  // The updates below need a row to act on; on an empty table they would change nothing and raise
  // no error.
  db_.execute("INSERT INTO Items(Name, Count, Total) VALUES ('r', 1, 1)");
  const struct {
    const char* sql;
    int expected;
  } cases[] = {
      {"UPDATE Items SET Count = 100000", 3349},
      {"UPDATE Items SET Count = -32769", 3349},
      {"UPDATE Items SET Count = 12.0", 0},
      {"UPDATE Items SET Count = 1e10", 3349},
      {"INSERT INTO Items(Count) VALUES (40000)", 3349},
      {"UPDATE Items SET Total = 2147483648", 3349},
      {"UPDATE Items SET Total = -2147483649", 3349},
      {"UPDATE Items SET Total = 2147483647", 0},
      {"UPDATE Items SET Count = -32768", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(errorOf([&] { db_.execute(c.sql); }), c.expected);
  }
  // The refused insert added no row, so this reads the one row from above. It holds the last
  // accepted values: Count went from 1 to 12 and then to -32768.
  dao::Recordset rs = db_.openRecordset("SELECT Count, Total FROM Items");
  EXPECT_EQ(rs.value("Count").toInt(), -32768);
  EXPECT_EQ(rs.value("Total").toInt(), 2147483647);
}

TEST_F(FieldRulesTest, FilesWithOlderRulesGetThemAtTheirFirstWritableOpen) {
  // Closed first so that the open further down is a new one, and the first writable one after the
  // rules are taken out.
  db_.close();
  {  // as a file written before ranges were kept: no mark, no range rule
    sqlite3* raw = nullptr;
    sqlite3_open(QFile::encodeName(path_).constData(), &raw);
    // DROP TRIGGER without IF EXISTS fails when the trigger is missing, so SQLITE_OK also proves
    // that both triggers were there under these names.
    EXPECT_EQ(sqlite3_exec(raw,
                           "DELETE FROM dao_meta WHERE key = 'rules';"
                           "DROP TRIGGER \"dao_Items_check_insert\";"
                           "DROP TRIGGER \"dao_Items_check_update\";",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
  }
  {
    // A read-only open comes first and must be able to read the file while the rules are missing.
    // The block ends it before the writable open.
    dao::Database reader = dao::Database::open(path_, false, true, daotest::kConnect);
    EXPECT_EQ(reader.openRecordset("SELECT count(*) AS N FROM Items").value("N").toInt(), 0);
  }
  db_ = dao::Database::open(path_, false, false, daotest::kConnect);
  // 40000 is past the 16-bit limit of 32767, so this error shows that the range rule is back.
  EXPECT_EQ(errorOf([&] { db_.execute("INSERT INTO Items(Count) VALUES (40000)"); }), 3349);
  EXPECT_EQ(errorOf([&] { db_.execute("INSERT INTO Items(Code) VALUES ('')"); }), 3315);
}

// Covers each way a value gets in: recordset, bound parameter, literal, Null and a column left
// out. Nonzero numbers such as 1 and 7 must all end as -1, the rest as 0.
TEST_F(FieldRulesTest, BooleanTrueIsStoredAsMinusOne) {
  dao::Recordset rs = db_.openRecordset("SELECT * FROM Items WHERE ID = NULL");
  rs.addNew();
  rs.setValue("Name", "recordset");
  rs.setValue("Flag", true);
  rs.update();
  db_.execute("INSERT INTO Items(Name, Flag) VALUES ('bound', ?1)", {true});
  db_.execute("INSERT INTO Items(Name, Flag) VALUES ('literal', 1)");
  db_.execute("INSERT INTO Items(Name, Flag) VALUES ('other', 7)");
  db_.execute("INSERT INTO Items(Name, Flag) VALUES ('false', ?1)", {false});
  db_.execute("INSERT INTO Items(Name, Flag) VALUES ('null', NULL)");
  db_.execute("INSERT INTO Items(Name) VALUES ('unset')");
  // Takes the row to true and back to false, so updates are covered in both directions; it must
  // then appear in the second list, not the first.
  db_.execute("UPDATE Items SET Flag = 2 WHERE Name = 'false'");
  db_.execute("UPDATE Items SET Flag = 0 WHERE Name = 'false'");

  QStringList minusOne;
  // The comparison runs in SQL on the stored number, so a row that still held 1 or 7 would be
  // missing here.
  for (dao::Recordset r = db_.openRecordset("SELECT Name FROM Items WHERE Flag = -1 ORDER BY ID");
       !r.eof(); r.moveNext()) {
    minusOne << r.value("Name").toString();
  }
  EXPECT_EQ(minusOne, (QStringList{"recordset", "bound", "literal", "other"}));
  QStringList bare;
  // NOT NULL is itself Null, which WHERE rejects. The rows 'null' and 'unset' can only be listed
  // if a real 0 was stored for them.
  for (dao::Recordset r =
           db_.openRecordset("SELECT Name, Flag FROM Items WHERE NOT Flag ORDER BY ID");
       !r.eof(); r.moveNext()) {
    bare << r.value("Name").toString();
    EXPECT_EQ(r.value("Flag"), QVariant(false));  // never Null
  }
  EXPECT_EQ(bare, (QStringList{"false", "null", "unset"}));
  EXPECT_EQ(db_.openRecordset("SELECT Flag FROM Items WHERE Name = 'other'").value("Flag"),
            QVariant(true));
}

TEST_F(FieldRulesTest, RulesOfAnExistingFieldCanChange) {
  db_.execute("INSERT INTO Items(Code, Count) VALUES ('ten chars!', 3)");
  dao::TableDef td = db_.tableDef("Items");
  // Field names are found whatever their case: the column was declared as Code.
  dao::FieldDef code = td.field("CODE");
  EXPECT_EQ(code.size(), 10);
  EXPECT_FALSE(code.allowZeroLength());

  code.setAllowZeroLength(true);
  EXPECT_EQ(writeError("Code", QString(""), true), 0);
  // Asked through a new TableDef, so the answer does not come from the object that made the
  // change.
  EXPECT_TRUE(db_.tableDef("Items").field("Code").allowZeroLength());

  EXPECT_EQ(errorOf([&] { code.setSize(5); }), 3163);  // a row holds 10 characters
  // The refused change must leave the old size in place.
  EXPECT_EQ(db_.tableDef("Items").field("Code").size(), 10);
  code.setSize(20);
  EXPECT_EQ(writeError("Code", QString(20, 'c'), true), 0);
  EXPECT_EQ(writeError("Code", QString(21, 'c'), false), 3163);

  dao::FieldDef count = td.field("Count");
  // A new default acts only on rows added later: the row 'after' gets 5, while the first row keeps
  // its 3.
  count.setDefaultValue(5);
  EXPECT_EQ(db_.tableDef("Items").field("Count").defaultValue(), QVariant(5));
  db_.execute("INSERT INTO Items(Name) VALUES ('after')");
  EXPECT_EQ(
      db_.openRecordset("SELECT Count FROM Items WHERE Name = 'after'").value("Count").toInt(), 5);
  EXPECT_EQ(
      db_.openRecordset("SELECT Count FROM Items WHERE Code = 'ten chars!'").value("Count").toInt(),
      3);
  dao::Recordset rs = db_.openRecordset("SELECT * FROM Items WHERE ID = NULL");
  rs.addNew();
  // addNew fills in the default and the autonumber at once, so both can be read before update
  // writes the row.
  EXPECT_EQ(rs.value("Count").toInt(), 5);
  const int id = rs.value("ID").toInt();
  rs.update();
  EXPECT_GT(id, 2);  // the autonumber goes on through the table's remaking
  // Size 20, set before the default was changed, still refuses 21 characters.
  EXPECT_EQ(writeError("Code", QString(21, 'c'), true), 3163);  // rules survive it
  EXPECT_EQ(db_.tableDef("Items").indexes().size(), 2u);
  // Error 3219 answers changes that a field cannot take: making an existing field an autonumber,
  // or giving a Boolean a size.
  EXPECT_EQ(errorOf([&] { count.setAutoIncrement(true); }), 3219);
  EXPECT_EQ(errorOf([&] { td.field("Flag").setSize(3); }), 3219);
}

}  // namespace
