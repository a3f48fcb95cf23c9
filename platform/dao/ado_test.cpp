/*
 * Tests the connection string quoting, the connection and the recordset against real database
 * files made in scratch folders. Connections are opened through connectionString(), so paths and
 * passwords pass through quoteValue() and back through the parser on the way to the file. Failures
 * are compared by the error number that daotest::errorOf() gives for the action, and in places by
 * the connection's own list.
 */
#include "platform/dao/ado.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/dao/dao_test_util.h"

namespace {

QString connectionString(const QString& path, const QString& password) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + ado::quoteValue(path) +
         ";Jet OLEDB:Database Password=" + ado::quoteValue(password);
}

// Returns a shared pointer because Recordset::open() takes one and keeps only a weak reference;
// the test's own copy keeps the connection alive.
ado::ConnectionPtr openItems(const QString& path) {
  auto cn = std::make_shared<ado::Connection>();
  cn->ConnectionString = connectionString(path, daotest::kPassword);
  cn->open();
  return cn;
}

TEST(AdoConnectionString, ValuesRoundTripThroughQuoting) {
  // Covers each reason for quoting, both kinds of quote together, the empty value, and "a=b",
  // which must survive without quotes.
  const QStringList values = {
      "/a/b.dat", "/a;b/c.dat", "/it's/x.dat", "/say \"hi\"/x.dat", "/both ' and \"", " lead",
      "trail ",   "",           "a=b",         "©Wexlambiq",        "/x;'\";/y.dat"};
  for (const QString& v : values) {
    // The value stands in the middle twice with a plain pair after it. If the parser lost its
    // place after a quoted value, "extra" would be missing or wrong.
    const QString text = "Provider=P;Data Source=" + ado::quoteValue(v) +
                         ";Jet OLEDB:Database Password=" + ado::quoteValue(v) + ";Extra=1";
    const auto pairs = ado::parseConnectionString(text);
    EXPECT_EQ(pairs.at("data source"), v) << text.toStdString();
    EXPECT_EQ(pairs.at("jet oledb:database password"), v) << text.toStdString();
    EXPECT_EQ(pairs.at("extra"), "1") << text.toStdString();
  }
  // A plain value is not quoted: the template stays as written.
  EXPECT_EQ(ado::quoteValue("/data/Archive.dat"), "/data/Archive.dat");
  // Blanks around "=" and after the closing quote must not become part of the key or the value.
  EXPECT_EQ(ado::parseConnectionString("data source = 'x;y' ; PWD=").at("data source"), "x;y");
}

TEST(AdoConnection, OpensPathsWithSeparatorsAndQuotesAndKeepsErrors) {
  // The folder name holds a semicolon and both kinds of quote, so the path is enclosed in double
  // quotes with its inner double quotes doubled.
  const QString dir = daotest::scratch() + "/odd;dir 'q' \"d\"";
  ASSERT_TRUE(QDir().mkpath(dir));
  const QString path = daotest::makeItemsDatabase(dir);
  auto cn = openItems(path);
  EXPECT_EQ(cn->state(), ado::ObjectState::Open);
  EXPECT_EQ(cn->property("Data Source"), path);
  // The string does hold a password; the property must still come back empty.
  EXPECT_TRUE(cn->property("Jet OLEDB:Database Password").isEmpty());
  EXPECT_TRUE(cn->canWrite());
  EXPECT_EQ(cn->userTables(), QStringList{"Items"});

  ado::Connection wrong;
  wrong.ConnectionString = connectionString(path, "nope");
  EXPECT_EQ(daotest::errorOf([&] { wrong.open(); }), dao::err::WrongPassword);
  // Exactly one entry: a wrong password is not retried read-only, and the failure is noted once.
  ASSERT_EQ(wrong.errors().size(), 1u);
  EXPECT_EQ(wrong.errors()[0].number, 3031);
  EXPECT_EQ(wrong.state(), ado::ObjectState::Closed);

  ado::Connection missing;
  missing.ConnectionString = connectionString(dir + "/none.dat", daotest::kPassword);
  EXPECT_EQ(daotest::errorOf([&] { missing.open(); }), dao::err::FileNotFound);
  // A failed open must not create the file it was looking for.
  EXPECT_FALSE(QFile::exists(dir + "/none.dat"));
}

TEST(AdoConnection, ReadModeOpensAWritableFileReadOnly) {
  const QString path = daotest::makeItemsDatabase(daotest::scratch());
  const QByteArray before = daotest::readFile(path);
  ado::Connection cn;
  cn.ConnectionString = connectionString(path, daotest::kPassword);
  cn.Mode = ado::ConnectMode::Read;
  cn.open();
  EXPECT_EQ(cn.state(), ado::ObjectState::Open);
  EXPECT_FALSE(cn.canWrite());
  EXPECT_EQ(daotest::errorOf([&] { cn.execute("DELETE FROM Items"); }), dao::err::ReadOnly);
  // Closed before the bytes are compared, so that anything written on closing would show up too.
  cn.close();
  EXPECT_EQ(daotest::readFile(path), before);
}

// Three kinds of damage: no database at all, no bytes, and a real database cut to 1000 bytes. The
// exact number is left open; it need only be positive, as Jet's numbers are.
TEST(AdoConnection, BadFilesFailWithTheirNumbers) {
  const QString dir = daotest::scratch();
  struct Case {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"garbage.dat", QByteArray(4096, 'x')},
      {"empty.dat", QByteArray()},
      {"truncated.dat", daotest::readFile(daotest::makeItemsDatabase(dir, "t.dat")).left(1000)}};
  for (const auto& c : cases) {
    const QString path = dir + "/" + c.name;
    daotest::writeFile(path, c.bytes);
    ado::Connection cn;
    cn.ConnectionString = connectionString(path, daotest::kPassword);
    const int number = daotest::errorOf([&] { cn.open(); });
    EXPECT_GT(number, 0) << c.name;
    EXPECT_EQ(cn.state(), ado::ObjectState::Closed) << c.name;
    // Trying to open a damaged file must leave its bytes as they were.
    EXPECT_EQ(daotest::readFile(path), c.bytes) << c.name;
  }
}

TEST(AdoRecordset, StaticReadsDynamicWrites) {
  auto cn = openItems(daotest::makeItemsDatabase(daotest::scratch()));
  EXPECT_EQ(cn->execute("INSERT INTO Items (Name, Code) VALUES ('a', 'x')"), 1);
  EXPECT_EQ(cn->execute("INSERT INTO Items (Name, Code) VALUES ('b', 'y')"), 1);
  // Without a WHERE clause both new rows are changed, which also shows that the table started
  // empty.
  EXPECT_EQ(cn->execute("UPDATE Items SET Count = 5"), 2);

  ado::Recordset ro;
  ro.open("SELECT * FROM Items ORDER BY ID", cn, ado::CursorType::Static, ado::LockType::ReadOnly);
  EXPECT_EQ(ro.value("Name").toString(), "a");
  // The refusal comes from the lock type, since the connection itself can write.
  EXPECT_EQ(daotest::errorOf([&] { ro.setValue("Name", "z"); }), dao::err::ReadOnly);
  EXPECT_EQ(ro.actualSize("Notes"), 0);  // Null
  EXPECT_EQ(ro.actualSize("Name"), 1);
  ro.moveLast();
  EXPECT_EQ(ro.value("Name").toString(), "b");
  ro.close();
  EXPECT_EQ(ro.state(), ado::ObjectState::Closed);

  ado::Recordset rw;
  // In SQL a comparison with NULL is never true, so this gives an empty recordset of the table,
  // ready for addNew().
  rw.open("SELECT * FROM Items WHERE ID = NULL", cn, ado::CursorType::Dynamic,
          ado::LockType::Optimistic);
  EXPECT_TRUE(rw.eof());
  rw.addNew();
  // addNew() has already begun the edit, so these calls fill the new row although there is no
  // current one.
  rw.setValue("ID", 77);
  rw.setValue("Code", "k");
  rw.setValue("Data", QByteArray("12345"));
  rw.update();
  ado::Recordset check;
  // The row is read back through a second recordset with a bound parameter, so the bytes come from
  // the table and not from the edit buffer.
  check.open("SELECT Data FROM Items WHERE ID = ?1", cn, ado::CursorType::Static,
             ado::LockType::ReadOnly, {77});
  ASSERT_FALSE(check.eof());
  EXPECT_EQ(check.actualSize("Data"), 5);

  ado::Recordset del;
  del.open("SELECT * FROM Items ORDER BY ID", cn, ado::CursorType::Dynamic,
           ado::LockType::Optimistic);
  // The first row, "a", is current straight after opening, so no move is needed before the delete.
  del.deleteRecord();
  del.requery();
  EXPECT_EQ(del.value("Name").toString(), "b");  // the first remaining row
  // Three rows were inserted, "a", "b" and the one with ID 77, and one was deleted.
  EXPECT_EQ(del.recordCount(), 2);

  // An error of a recordset lands in its connection's list.
  ado::Recordset bad;
  EXPECT_EQ(daotest::errorOf([&] {
              bad.open("SELECT * FROM Nowhere", cn, ado::CursorType::Static,
                       ado::LockType::ReadOnly);
            }),
            dao::err::TableNotFound);
  ASSERT_FALSE(cn->errors().empty());
  // The unknown table is the first entry, although the refused setValue above was noted as well:
  // each Recordset::open() empties the list before it runs.
  EXPECT_EQ(cn->errors()[0].number, 3078);
}

}  // namespace
