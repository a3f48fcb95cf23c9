// Transactions for callers, autonumbers reserved at AddNew, and schema
// changes made through another connection seen by an open one.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

#include "platform/dao/dao_test_util.h"
#include "platform/dao/database.h"

using daotest::errorOf;
using daotest::kConnect;

namespace {

// Keeps path_ so that a test can open the same file through a second connection. count reads
// through the connection it is given and so shows what that one sees.
class TransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = daotest::makeItemsDatabase(daotest::scratch());
    db_ = dao::Database::open(path_, false, false, kConnect);
  }
  int count(dao::Database& db) {
    return db.openRecordset("SELECT count(*) AS N FROM Items").value("N").toInt();
  }
  QString path_;
  dao::Database db_;
};

TEST_F(TransactionTest, CommitWritesAllAndRollbackNone) {
  dao::Database other = dao::Database::open(path_, false, false, kConnect);
  db_.beginTrans();
  for (int i = 0; i < 200; ++i) db_.execute("INSERT INTO Items(Name) VALUES (?1)", {i});
  // Nothing equals NULL in SQL, so this recordset opens empty and serves only to add a row.
  dao::Recordset rs = db_.openRecordset("SELECT * FROM Items WHERE ID = NULL");
  rs.addNew();
  rs.setValue("Name", "by recordset");
  rs.update();
  // 200 rows by SQL and one by recordset: both take part in the same transaction.
  EXPECT_EQ(count(db_), 201);
  db_.commitTrans();
  // The second connection sees the rows, so the commit reached the file.
  EXPECT_EQ(count(other), 201);

  db_.beginTrans();
  db_.execute("DELETE FROM Items");
  db_.beginTrans();  // nested
  db_.execute("INSERT INTO Items(Name) VALUES ('inner')");
  db_.rollback();  // the inner level only
  // The inner rollback took back 'inner' but not the outer DELETE, so the table is still empty.
  EXPECT_EQ(count(db_), 0);
  db_.rollback();
  // The outer rollback undoes the DELETE and brings back all 201 rows.
  EXPECT_EQ(count(db_), 201);
  EXPECT_EQ(count(other), 201);

  // With no transaction open, commit and rollback both fail with the same error.
  EXPECT_EQ(errorOf([&] { db_.commitTrans(); }), 3034);
  EXPECT_EQ(errorOf([&] { db_.rollback(); }), 3034);
  // Five levels are allowed. The refused sixth adds none, so five commits close them all.
  for (int i = 0; i < 5; ++i) db_.beginTrans();
  EXPECT_EQ(errorOf([&] { db_.beginTrans(); }), 3003);
  for (int i = 0; i < 5; ++i) db_.commitTrans();
  // SQL still cannot open or end one of its own.
  EXPECT_EQ(errorOf([&] { db_.execute("BEGIN"); }), 3129);
}

TEST_F(TransactionTest, ClosingRollsBackWhatWasNotCommitted) {
  db_.beginTrans();
  db_.execute("INSERT INTO Items(Name) VALUES ('lost')");
  // Closes with the transaction still open; the row must not be in the file afterwards.
  db_.close();
  dao::Database again = dao::Database::open(path_, false, false, kConnect);
  EXPECT_EQ(count(again), 0);
  again.beginTrans();  // a fresh connection starts with no transaction open
  again.commitTrans();
}

TEST_F(TransactionTest, AddNewReservesItsAutonumber) {
  dao::Database other = dao::Database::open(path_, false, false, kConnect);
  dao::Recordset rs = db_.openRecordset("SELECT * FROM Items WHERE ID = NULL");
  rs.addNew();
  // The number can be read right after addNew, before the row is written.
  const int reserved = rs.value("ID").toInt();
  // Inserts by SQL, by another recordset and by another connection meanwhile.
  db_.execute("INSERT INTO Items(Name) VALUES ('sql')");
  dao::Recordset second = other.openRecordset("SELECT * FROM Items WHERE ID = NULL");
  second.addNew();
  // The first number is not in any row yet, but another connection must already skip it.
  EXPECT_NE(second.value("ID").toInt(), reserved);
  second.update();
  other.execute("INSERT INTO Items(Name) VALUES ('other')");
  rs.setValue("Name", "mine");
  rs.update();
  // The row lands under the number it was promised, despite the inserts made in between.
  EXPECT_EQ(db_.openRecordset("SELECT Name FROM Items WHERE ID = ?1", {reserved})
                .value("Name")
                .toString(),
            "mine");
  // The rows 'sql', the second recordset's unnamed one, 'other' and 'mine'.
  EXPECT_EQ(count(db_), 4);

  // A cancelled number is skipped, never handed out again.
  rs.addNew();
  const int cancelled = rs.value("ID").toInt();
  rs.cancelUpdate();
  db_.execute("INSERT INTO Items(Name) VALUES ('after')");
  // The highest ID belongs to 'after', inserted once the number was cancelled, so it must lie
  // above that number.
  EXPECT_GT(db_.openRecordset("SELECT max(ID) AS M FROM Items").value("M").toInt(), cancelled);
  EXPECT_EQ(db_.openRecordset("SELECT count(*) AS N FROM Items WHERE ID = ?1", {cancelled})
                .value("N")
                .toInt(),
            0);
}

TEST_F(TransactionTest, SchemaChangedElsewhereIsSeen) {
  db_.execute("INSERT INTO Items(Name) VALUES ('a')");
  // Makes db_ read the old fields first, so that a list it kept from then would fail the checks
  // below.
  EXPECT_FALSE(db_.tableDef("Items").hasField("Extra"));
  {
    dao::Database other = dao::Database::open(path_, false, false, kConnect);
    dao::TableDef td = other.tableDef("Items");
    td.appendField(td.createField("Extra", dao::FieldType::Text, 20));
    dao::TableDef added = other.createTableDef("Added");
    added.appendField(added.createField("Label", dao::FieldType::Text, 10));
    other.appendTableDef(added);
  }
  // db_ was not reopened after the other connection's change.
  EXPECT_TRUE(db_.tableDef("Items").hasField("Extra"));
  EXPECT_EQ(db_.tableNames(), (QStringList{"Items", "Added"}));
  dao::Recordset rs = db_.openRecordset("SELECT * FROM Items");
  // Edits the single row, which existed before the field was added.
  rs.edit();
  rs.setValue("Extra", "new field");
  rs.update();
  EXPECT_EQ(db_.openRecordset("SELECT Extra FROM Items").value("Extra").toString(), "new field");
  // Its rules hold at once: Text 20.
  EXPECT_EQ(errorOf([&] { db_.execute("UPDATE Items SET Extra = ?1", {QString(21, 'x')}); }),
            3163);
}

}  // namespace
