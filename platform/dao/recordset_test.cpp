// Recordsets: autonumbers, rows fixed at open, editing, deleting, the
// updatable test, Null, and statements with rows affected.

#include <gtest/gtest.h>

#include <vector>

#include "platform/dao/dao_test_util.h"
#include "platform/dao/database.h"

using daotest::errorOf;
using daotest::kConnect;

namespace {

// Each test works on its own new database with an empty Items table, so expected IDs can be
// written as plain numbers.
class RecordsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = daotest::makeItemsDatabase(daotest::scratch());
    db_ = dao::Database::open(path_, false, false, kConnect);
  }
  // ID = NULL is true for no row, so the recordset opens empty and serves only to add one. The ID
  // is read before update, as it is already known after addNew.
  int addItem(const QString& name, const QVariant& code = QVariant()) {
    dao::Recordset rs = db_.openRecordset("SELECT * FROM Items WHERE ID = NULL");
    rs.addNew();
    const int id = rs.value("ID").toInt();
    rs.setValue("Name", name);
    rs.setValue("Code", code);
    rs.update();
    return id;
  }
  // The IDs in the statement's own order; the statement must return an ID column.
  std::vector<int> ids(const QString& sql) {
    std::vector<int> out;
    for (dao::Recordset rs = db_.openRecordset(sql); !rs.eof(); rs.moveNext())
      out.push_back(rs.value("ID").toInt());
    return out;
  }
  QString path_;
  dao::Database db_;
};

TEST_F(RecordsetTest, NewAutonumberIsKnownAtAddNewAndNeverReused) {
  dao::Recordset rs = db_.openRecordset("SELECT * FROM Items WHERE ID = NULL");
  EXPECT_TRUE(rs.eof());
  EXPECT_TRUE(rs.bof());
  EXPECT_TRUE(rs.updatable());
  rs.addNew();
  EXPECT_EQ(rs.editMode(), dao::EditMode::Add);
  const int first = rs.value("ID").toInt();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(rs.value("Count").toInt(), 1);  // default shown at once
  EXPECT_EQ(rs.value("Flag").toBool(), false);
  rs.setValue("Name", "one");
  rs.update();
  EXPECT_EQ(ids("SELECT ID FROM Items WHERE Name = 'one'"), std::vector<int>{first});

  const int second = addItem("two");
  const int third = addItem("three");
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(third, first + 2);
  // The highest rows go; their numbers are not handed out again, whether the
  // next row comes through a recordset or through SQL.
  EXPECT_EQ(db_.execute("DELETE FROM Items WHERE ID >= ?1", {second}), 2);
  // Only row 1 is left here, yet the next number is 4, not 2.
  EXPECT_EQ(addItem("four"), third + 1);
  db_.execute("INSERT INTO Items(Name) VALUES ('five')");
  EXPECT_EQ(ids("SELECT ID FROM Items WHERE Name = 'five'"), std::vector<int>{third + 2});
  // After reopening, numbering goes on at 6, so the counter lives in the file and not in the
  // connection.
  db_.close();
  db_ = dao::Database::open(path_, false, false, kConnect);
  EXPECT_EQ(addItem("six"), third + 3);
}

TEST_F(RecordsetTest, ExplicitKeyOnNewRowIsStoredAndDuplicatesAreRefused) {
  dao::Recordset rs = db_.openRecordset("SELECT ID, Name FROM Items WHERE ID = ?1", {40});
  rs.addNew();
  rs.setValue("ID", 40);
  EXPECT_EQ(rs.value("ID").toInt(), 40);
  rs.update();
  EXPECT_EQ(ids("SELECT ID FROM Items"), std::vector<int>{40});
  EXPECT_EQ(addItem("next"), 41);  // numbering goes on after an explicit key

  rs.addNew();
  rs.setValue("ID", 40);
  EXPECT_EQ(errorOf([&] { rs.update(); }), 3022);
  EXPECT_EQ(rs.editMode(), dao::EditMode::Add);  // still there to be fixed or dropped
  rs.cancelUpdate();
  EXPECT_EQ(rs.editMode(), dao::EditMode::None);
  EXPECT_EQ(ids("SELECT ID FROM Items ORDER BY ID"), (std::vector<int>{40, 41}));

  dao::Recordset existing = db_.openRecordset("SELECT * FROM Items WHERE ID = 40");
  // The key can be set on a new row, but on a stored one setValue itself refuses it, before any
  // update.
  existing.edit();
  EXPECT_EQ(errorOf([&] { existing.setValue("ID", 99); }), 3164);
}

TEST_F(RecordsetTest, RowsAreFixedWhenTheRecordsetOpens) {
  // Added out of sort order, with zz outside the filter, so the expected ab, ac, ad can come only
  // from WHERE and ORDER BY. The pattern's * matches any run of characters, as % does in SQLite's
  // own LIKE.
  for (const char* name : {"ad", "ab", "ac", "zz"}) addItem(name);
  // Each row is renamed out of the filter and past the others in the sort
  // order while the loop runs; every row is still visited once, in order.
  dao::Recordset rs =
      db_.openRecordset("SELECT Name FROM Items WHERE Name LIKE 'a*' ORDER BY Name");
  QStringList seen;
  for (; !rs.eof(); rs.moveNext()) {
    seen << rs.value("Name").toString();
    rs.edit();
    rs.setValue("Name", "zz" + rs.value("Name").toString());
    // Before update this reads the pending value; after it, the stored row.
    EXPECT_EQ(rs.value("Name").toString(), "zz" + seen.last());
    rs.update();
    EXPECT_EQ(rs.value("Name").toString(), "zz" + seen.last());  // the edit shows at once
  }
  EXPECT_EQ(seen, (QStringList{"ab", "ac", "ad"}));
  // Still 3, though no row matches the filter any more: the rows counted are those found at open.
  EXPECT_EQ(rs.recordCount(), 3);
  EXPECT_EQ(errorOf([&] { rs.moveNext(); }), 3021);
  rs.moveFirst();
  EXPECT_EQ(rs.value("Name").toString(), "zzab");
}

TEST_F(RecordsetTest, EditCancelAndDelete) {
  const int a = addItem("a", "x");
  const int b = addItem("b");
  dao::Recordset rs = db_.openRecordset("SELECT * FROM Items ORDER BY ID");
  EXPECT_EQ(errorOf([&] { rs.setValue("Name", "no edit"); }), 3020);
  EXPECT_EQ(errorOf([&] { rs.update(); }), 3020);
  EXPECT_EQ(errorOf([&] { rs.cancelUpdate(); }), 3020);

  rs.edit();
  rs.setValue("Name", "changed");
  rs.cancelUpdate();
  EXPECT_EQ(rs.value("Name").toString(), "a");

  rs.edit();
  // An invalid QVariant writes Null; the row had code x, so the change shows.
  rs.setValue("Code", QVariant());
  rs.update();
  EXPECT_TRUE(rs.field("Code").isNull());

  rs.deleteRecord();
  // The position stays on the deleted row, which raises 3167 until moveNext leaves it.
  EXPECT_EQ(errorOf([&] { rs.value("Name"); }), 3167);
  EXPECT_EQ(errorOf([&] { rs.edit(); }), 3167);
  rs.moveNext();
  EXPECT_EQ(rs.value("ID").toInt(), b);
  rs.moveNext();
  EXPECT_TRUE(rs.eof());
  EXPECT_EQ(errorOf([&] { rs.value("Name"); }), 3021);
  EXPECT_EQ(errorOf([&] { rs.edit(); }), 3021);
  EXPECT_EQ(ids("SELECT ID FROM Items"), std::vector<int>{b});
  EXPECT_EQ(errorOf([&] { rs.field("Nope"); }), 3265);
  (void)a;

  // A row deleted behind the recordset's back reads as deleted.
  dao::Recordset again = db_.openRecordset("SELECT * FROM Items");
  // The recordset read this row at open; the delete makes it read the window anew, the key finds
  // nothing, and the row counts as missing.
  db_.execute("DELETE FROM Items");
  EXPECT_EQ(errorOf([&] { again.value("Name"); }), 3167);
}

TEST_F(RecordsetTest, UpdatableOnlyForOneTable) {
  // The loop expects a row from each statement, and i.ID = 1 holds because this is the first row
  // added.
  addItem("a", "x");
  // A computed column or an alias keeps a recordset updatable. With DISTINCT, grouping, a join or
  // UNION a result row no longer stands for one row of Items; named is not a table at all.
  const struct {
    const char* sql;
    bool updatable;
  } cases[] = {
      {"SELECT * FROM Items", true},
      {"SELECT Name, Code FROM Items WHERE ID > 0 ORDER BY Name DESC", true},
      {"SELECT i.Name FROM Items AS i WHERE i.ID = 1", true},
      {"SELECT Name, length(Name) AS L FROM Items ORDER BY 2", true},
      {"SELECT DISTINCT Name FROM Items", false},
      {"SELECT COUNT(*) AS CNT FROM Items", false},
      {"SELECT Name FROM Items GROUP BY Name", false},
      {"SELECT a.Name FROM Items a, Items b", false},
      {"SELECT Name FROM Items UNION SELECT Code FROM Items", false},
      {"WITH named AS (SELECT Name FROM Items) SELECT Name FROM named", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    dao::Recordset rs = db_.openRecordset(c.sql);
    EXPECT_EQ(rs.updatable(), c.updatable);
    EXPECT_FALSE(rs.eof());
    if (!c.updatable) {
      EXPECT_EQ(errorOf([&] { rs.edit(); }), 3326);
    }
  }
  dao::Recordset computed = db_.openRecordset("SELECT Name, length(Name) AS L FROM Items");
  EXPECT_EQ(computed.value("L").toInt(), 1);
  computed.edit();
  EXPECT_EQ(errorOf([&] { computed.setValue("L", 3); }), 3164);
  computed.setValue("Name", "abc");
  computed.update();
  // The expression is evaluated again when the row is re-read: abc has length 3.
  EXPECT_EQ(computed.value("L").toInt(), 3);
  EXPECT_EQ(db_.openRecordset("SELECT COUNT(*) AS CNT FROM Items").value("CNT").toInt(), 1);

  addItem("bbbb");
  addItem("cc");
  // Lengths are abc 3, bbbb 4, cc 2. Sorting by Name would give abc, bbbb, cc, so this shows that
  // 2 still means the caller's L with the key added to the statement.
  QStringList byLength;
  for (dao::Recordset rs =
           db_.openRecordset("SELECT Name, length(Name) AS L FROM Items ORDER BY 2");
       !rs.eof(); rs.moveNext()) {
    byLength << rs.value("Name").toString();
  }
  EXPECT_EQ(byLength, (QStringList{"cc", "abc", "bbbb"}));
}

TEST_F(RecordsetTest, ExecuteCountsRowsAndTakesValuesOnlyAsParameters) {
  // Quotes, a wildcard and a whole statement inside one value; bound as a parameter it is compared
  // and stored as text.
  const QString hostile = "O'Brien *\"; DROP TABLE Items; --";
  addItem(hostile);
  addItem("plain");
  addItem("Plain");
  EXPECT_EQ(db_.execute("UPDATE Items SET Code = ?1 WHERE Name = ?2", {"k", hostile}), 1);
  EXPECT_EQ(db_.recordsAffected(), 1);
  // PLAIN matches both plain and Plain: = on Name ignores case.
  EXPECT_EQ(db_.execute("UPDATE Items SET Code = ?1 WHERE Name = ?2", {"p", "PLAIN"}), 2);
  EXPECT_EQ(db_.execute("UPDATE Items SET Code = 'q' WHERE Name = 'nobody'"), 0);
  dao::Recordset rs = db_.openRecordset("SELECT Name FROM Items WHERE Code = ?1", {"k"});
  EXPECT_EQ(rs.value("Name").toString(), hostile);
  EXPECT_EQ(db_.execute("DELETE FROM Items WHERE Code = ?1", {"p"}), 2);
  // The table is still listed, so the DROP in the name was not run.
  EXPECT_EQ(db_.tableNames(), QStringList{"Items"});
}

TEST_F(RecordsetTest, ClosedDatabaseInvalidatesItsRecordsets) {
  addItem("a");
  dao::Recordset rs = db_.openRecordset("SELECT * FROM Items");
  dao::Field name = rs.field("Name");
  // A snapshot has its rows in memory, yet it too must fail with 3420 once the database is closed.
  dao::Recordset snapshot = db_.openRecordset("SELECT COUNT(*) AS CNT FROM Items");
  db_.close();
  EXPECT_EQ(errorOf([&] { name.value(); }), 3420);
  EXPECT_EQ(errorOf([&] { rs.moveNext(); }), 3420);
  EXPECT_EQ(errorOf([&] { snapshot.value("CNT"); }), 3420);
  EXPECT_EQ(errorOf([&] { db_.execute("DELETE FROM Items"); }), 3420);
  EXPECT_FALSE(rs.isOpen());
}

}  // namespace

// A forward-only read: the rows in the statement's order, typed as a keyset
// gives them, read once; no way back, no changes, and a count of the rows
// passed so far.
TEST_F(RecordsetTest, ForwardOnlyReadsEachRowOnceInOrder) {
  // The variables hold IDs, not names: a is the row named b with ID 1, b is the row named a with
  // ID 2. By Name the order is therefore 2, 1, 3.
  const int a = addItem("b", "x");
  const int b = addItem("a");
  const int c = addItem("c", "z");
  db_.execute("UPDATE Items SET Flag = -1 WHERE ID = ?1", {b});

  dao::Recordset rs = db_.openForwardOnly("SELECT ID, Name, Code, Flag FROM Items ORDER BY Name");
  EXPECT_FALSE(rs.bof());
  EXPECT_FALSE(rs.updatable());
  std::vector<int> seen;
  std::vector<QVariant> codes;
  std::vector<bool> flags;
  for (; !rs.eof(); rs.moveNext()) {
    seen.push_back(rs.value("id").toInt());
    codes.push_back(rs.value("Code"));
    flags.push_back(rs.value("Flag").toBool());
    // Grows with the read: 1 on the first row, 3 on the last.
    EXPECT_EQ(rs.recordCount(), static_cast<long long>(seen.size()));
  }
  EXPECT_EQ(seen, (std::vector<int>{b, a, c}));
  EXPECT_FALSE(codes[0].isValid());  // Null
  EXPECT_EQ(codes[1].toString(), "x");
  EXPECT_EQ(flags, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(errorOf([&] { rs.moveNext(); }), 3021);
  EXPECT_EQ(errorOf([&] { rs.value("ID"); }), 3021);
  EXPECT_EQ(errorOf([&] { rs.moveFirst(); }), 3251);

  dao::Recordset again = db_.openForwardOnly("SELECT * FROM Items WHERE ID = ?1", {c});
  ASSERT_FALSE(again.eof());
  EXPECT_EQ(errorOf([&] { again.edit(); }), 3326);
  EXPECT_EQ(errorOf([&] { again.addNew(); }), 3326);
  // Passing the last row lets the file go: the same connection may write.
  again.moveNext();
  EXPECT_TRUE(again.eof());
  EXPECT_EQ(db_.execute("DELETE FROM Items WHERE ID = ?1", {c}), 1);

  // The first step already finds no row, so both ends are true at open.
  dao::Recordset none = db_.openForwardOnly("SELECT ID FROM Items WHERE ID = -5");
  EXPECT_TRUE(none.eof());
  EXPECT_TRUE(none.bof());
  // Both statements fail at open, before any row is asked for.
  EXPECT_EQ(errorOf([&] { db_.openForwardOnly("SELECT Nope FROM Items"); }), 3061);
  EXPECT_EQ(errorOf([&] { db_.openForwardOnly("DELETE FROM Items"); }), 3219);

  // Left with rows unread, so close has to deal with a read still under way.
  dao::Recordset open = db_.openForwardOnly("SELECT ID FROM Items ORDER BY ID");
  db_.close();
  EXPECT_EQ(errorOf([&] { open.value("ID"); }), 3420);
}
