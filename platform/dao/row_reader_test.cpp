// A listing read straight from its statement: the rows in the statement's
// order with the values a recordset gives, the errors of a recordset, and
// the file let go after the last row or on close.

#include <gtest/gtest.h>

#include <vector>

#include "platform/dao/dao_test_util.h"
#include "platform/dao/database.h"

using daotest::errorOf;
using daotest::kConnect;

namespace {

class RowReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = daotest::makeItemsDatabase(daotest::scratch());
    db_ = dao::Database::open(path_, false, false, kConnect);
  }
  int addItem(const QString& name, const QVariant& code, bool flag) {
    dao::Recordset rs = db_.openRecordset("SELECT * FROM Items WHERE ID = NULL");
    rs.addNew();
    const int id = rs.value("ID").toInt();
    rs.setValue("Name", name);
    rs.setValue("Code", code);
    rs.setValue("Flag", flag);
    rs.update();
    return id;
  }
  QString path_;
  dao::Database db_;
};

// Each row as a forward-only recordset reads it: numbers, Booleans stored as
// -1, Null as a null text and as 0, text beyond ASCII and its bytes, in the
// layer's Dutch order.
TEST_F(RowReaderTest, ReadsTheRowsARecordsetReads) {
  addItem(QString::fromUtf8("\xc3\xa9t\xc3\xa9"), "x", true);
  addItem("Ezel", QVariant(), false);
  addItem("", "z", false);
  addItem("abc", "y", true);
  const QString sql = "SELECT ID, Name, Code, Flag FROM Items ORDER BY Name, ID";

  struct Row {
    long long id;
    QString name;
    QByteArray nameBytes;
    bool codeNull;
    QString code;
    bool flag;
  };
  std::vector<Row> want;
  for (dao::Recordset rs = db_.openForwardOnly(sql); !rs.eof(); rs.moveNext())
    want.push_back({rs.value("ID").toLongLong(), rs.value("Name").toString(),
                    rs.value("Name").toString().toUtf8(), rs.field("Code").isNull(),
                    rs.value("Code").toString(), rs.value("Flag").toBool()});
  ASSERT_EQ(want.size(), 4u);

  dao::RowReader r = db_.readRows(sql);
  EXPECT_EQ(r.columnCount(), 4);
  std::size_t i = 0;
  for (; r.next(); ++i) {
    ASSERT_LT(i, want.size());
    const Row& w = want[i];
    EXPECT_EQ(r.integer(0), w.id) << i;
    EXPECT_EQ(r.text(1), w.name) << i;
    EXPECT_EQ(r.utf8(1), w.nameBytes) << i;
    EXPECT_EQ(r.isNull(2), w.codeNull) << i;
    EXPECT_EQ(r.text(2).isNull(), w.codeNull) << i;
    EXPECT_EQ(r.text(2), w.code) << i;
    EXPECT_EQ(r.boolean(3), w.flag) << i;
    EXPECT_EQ(r.integer(3), w.flag ? -1 : 0) << i;
  }
  EXPECT_EQ(i, want.size());
  EXPECT_FALSE(r.next());  // stays past the end
  // The Dutch order puts the accented name beside its plain letters.
  EXPECT_EQ(want[0].name, "");
  EXPECT_EQ(want[1].name, "abc");
  EXPECT_EQ(want[2].name, QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
}

TEST_F(RowReaderTest, ParametersAndErrors) {
  const int a = addItem("a", "x", false);
  addItem("b", "y", true);

  dao::RowReader one = db_.readRows("SELECT Name FROM Items WHERE ID = ?1", {a});
  EXPECT_EQ(errorOf([&] { one.text(0); }), 3021);  // before the first step
  ASSERT_TRUE(one.next());
  EXPECT_EQ(one.text(0), "a");
  EXPECT_EQ(errorOf([&] { one.text(1); }), 3265);
  EXPECT_EQ(errorOf([&] { one.integer(-1); }), 3265);
  EXPECT_FALSE(one.next());
  EXPECT_EQ(errorOf([&] { one.text(0); }), 3021);  // past the end

  const struct {
    const char* sql;
    QVariantList params;
    int error;
  } cases[] = {
      {"SELECT Nope FROM Items", {}, 3061},
      {"SELECT * FROM Missing", {}, 3078},
      {"DELETE FROM Items", {}, 3219},
      {"SELECT * FROM Items WHERE ID = ?1", {}, 3061},
      {"SELECT * FROM Items WHERE ID = ?1", {1, 2}, 3001},
      {"SELECT * FROM dao_meta", {}, 3078},
  };
  for (const auto& c : cases)
    EXPECT_EQ(errorOf([&] { db_.readRows(c.sql, c.params); }), c.error) << c.sql;

  dao::RowReader none;
  EXPECT_EQ(errorOf([&] { none.next(); }), 3420);
}

// Passing the last row, or closing the reader, lets the file go, so the same
// connection may write; a closed database makes the reader invalid.
TEST_F(RowReaderTest, LetsTheFileGo) {
  const int a = addItem("a", "x", false);
  const int b = addItem("b", "y", false);

  dao::RowReader all = db_.readRows("SELECT ID FROM Items ORDER BY ID");
  ASSERT_TRUE(all.next());
  all.close();
  EXPECT_EQ(errorOf([&] { all.next(); }), 3420);
  EXPECT_EQ(db_.execute("DELETE FROM Items WHERE ID = ?1", {a}), 1);

  dao::RowReader rest = db_.readRows("SELECT ID FROM Items ORDER BY ID");
  ASSERT_TRUE(rest.next());
  EXPECT_EQ(rest.integer(0), b);
  EXPECT_FALSE(rest.next());
  EXPECT_EQ(db_.execute("DELETE FROM Items WHERE ID = ?1", {b}), 1);

  addItem("c", "z", false);
  dao::RowReader open = db_.readRows("SELECT ID FROM Items");
  ASSERT_TRUE(open.next());
  db_.close();
  EXPECT_EQ(errorOf([&] { open.integer(0); }), 3420);
  EXPECT_EQ(errorOf([&] { open.next(); }), 3420);
}

}  // namespace
