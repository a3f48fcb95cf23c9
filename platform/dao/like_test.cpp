// LIKE with the engine's wildcards, through SQL.

#include <gtest/gtest.h>

#include "platform/dao/dao_test_util.h"
#include "platform/dao/database.h"

using daotest::errorOf;

namespace {

TEST(Like, WildcardsAndCase) {
  dao::Database db = dao::Database::open(daotest::makeItemsDatabase(daotest::scratch()), false,
                                         false, daotest::kConnect);
  const struct {
    const char* value;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"abc", "abc", true},
      {"ABC", "abc", true},
      {"abc", "ab", false},
      {"abc", "a*", true},
      {"abc", "*c", true},
      {"abc", "*b*", true},
      {"", "*", true},
      {"", "", true},
      {" ", "", false},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"a\xC3\xA9"
       "c",
       "a?c", true},
      {"a1c", "a#c", true},
      {"abc", "a#c", false},
      {"Doc 12", "Doc ##", true},
      {"Doc 1x", "Doc ##", false},
      {"bx", "[a-c]x", true},
      {"Bx", "[a-c]x", true},
      {"bx", "[!a-c]x", false},
      {"dx", "[!a-c]x", true},
      {"b", "[abc]", true},
      {"*", "[*]", true},
      {"a", "[*]", false},
      {"a?", "a[?]", true},
      {"ab", "a[?]", false},
      {"a#", "a[#]", true},
      {"[x", "[[]x", true},
      {"a[", "a[", true},
      {"a]", "a]", true},
      {"a", "[]a", true},
      {"-", "[a-]", true},
      {"!", "[!]", true},
      {"%", "%", true},
      {"abc", "%", false},
      {"a", "_", false},
      {"abc", "a%", false},
      {"o'brien jr", "O'Brien*", true},
      {"une \xC3\xA9"
       "cole",
       "*\xC3\x89"
       "COLE*",
       true},  // é matches É
      {"une ecole",
       "*\xC3\xA9"
       "cole*",
       false},  // but not e
      {"1O0", "*1??*", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " LIKE " + c.pattern);
    dao::Recordset rs = db.openRecordset(
        "SELECT ?1 LIKE ?2 AS M", {QString::fromUtf8(c.value), QString::fromUtf8(c.pattern)});
    EXPECT_EQ(rs.value("M").toInt() != 0, c.matches);
  }
  EXPECT_TRUE(db.openRecordset("SELECT NULL LIKE 'a' AS M").field("M").isNull());
  EXPECT_TRUE(db.openRecordset("SELECT 'a' LIKE NULL AS M").field("M").isNull());
  EXPECT_EQ(errorOf([&] { db.openRecordset("SELECT 'a' LIKE 'a' ESCAPE '!' AS M"); }), 3000);

  // Many stars against a long text: quick however the pattern is built.
  dao::Recordset rs = db.openRecordset("SELECT ?1 LIKE ?2 AS M",
                                       {QString(20000, 'a'), QString("*a").repeated(200) + "*b"});
  EXPECT_EQ(rs.value("M").toInt(), 0);
}

TEST(Like, FindsRowsOfATable) {
  dao::Database db = dao::Database::open(daotest::makeItemsDatabase(daotest::scratch()), false,
                                         false, daotest::kConnect);
  for (const char* name : {"Invoice 2004", "invoices", "Tax 2004", "2004 tax", "Receipt"}) {
    db.execute("INSERT INTO Items(Name) VALUES (?1)", {name});
  }
  QStringList found;
  for (dao::Recordset rs =
           db.openRecordset("SELECT Name FROM Items WHERE Name LIKE ?1 ORDER BY Name", {"*TAX*"});
       !rs.eof(); rs.moveNext()) {
    found << rs.value("Name").toString();
  }
  EXPECT_EQ(found, (QStringList{"2004 tax", "Tax 2004"}));
  EXPECT_EQ(db.execute("DELETE FROM Items WHERE Name LIKE 'inv*' AND NOT Name LIKE '*####'"), 1);
}

}  // namespace
