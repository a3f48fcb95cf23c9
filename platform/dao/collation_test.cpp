// Text order and equality: Dutch order, blind to case.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/dao/dao_test_util.h"
#include "platform/dao/database.h"
#include "platform/dao/dutch_collation.h"

namespace {

// GoogleTest builds a new fixture for each test and runs SetUp before its body, so db_ is open by
// the time rows are inserted.
class CollationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = dao::Database::open(daotest::makeItemsDatabase(daotest::scratch()), false, false,
                              daotest::kConnect);
  }
  // Gathers the Name column in row order, so one list comparison checks both which rows came back
  // and their sequence. Null turns into "<null>", since toString() would make it look like an
  // empty text.
  QStringList names(const QString& sql, const QVariantList& params = {}) {
    QStringList out;
    for (dao::Recordset rs = db_.openRecordset(sql, params); !rs.eof(); rs.moveNext()) {
      out << (rs.field("Name").isNull() ? QString("<null>") : rs.value("Name").toString());
    }
    return out;
  }
  dao::Database db_;
};

TEST_F(CollationTest, OrderByFollowsTheDutchOrder) {
  // Ligatures rank by the letters they stand for and accents only break ties: "æther" follows
  // "aeon" as a, e, t after a, e, o, and "à" comes after "a" yet before "aeon". Digits go
  // character by character, so "10" precedes "9".
  const QStringList sorted = {"<null>",
                              "",
                              "(b)",
                              "1",
                              "10",
                              "9",
                              "a",
                              "\u00E0",
                              "aeon",
                              "\u00E6ther",
                              "\u00C5ngstr\u00F6m",
                              "Apple",
                              "be",
                              "B\u00E9",
                              "\u00E7a",
                              "cz",
                              "\u0133s",
                              "ss",
                              "\u00DF",
                              "\u00DFa",
                              "st",
                              "Zeeland",
                              "\u03C9"};
  QStringList scrambled = sorted;
  // Reversed and then rotated by 7, the 23 texts go in from "cz" down to Null and then from "ω"
  // down to "ĳs". Insertion order thus matches neither expected result, and an ORDER BY that did
  // nothing would fail.
  std::reverse(scrambled.begin(), scrambled.end());
  std::rotate(scrambled.begin(), scrambled.begin() + 7, scrambled.end());
  for (const QString& n : scrambled) {
    db_.execute("INSERT INTO Items(Name) VALUES (?1)", {n == "<null>" ? QVariant() : QVariant(n)});
  }
  EXPECT_EQ(names("SELECT Name FROM Items ORDER BY Name"), sorted);
  QStringList descending = sorted;
  // An exact mirror image can be demanded only because no two of these texts compare equal; tied
  // rows would have no fixed order.
  std::reverse(descending.begin(), descending.end());
  EXPECT_EQ(names("SELECT Name FROM Items ORDER BY Name DESC"), descending);
}

TEST_F(CollationTest, EqualityIgnoresCaseButNotDiacritics) {
  // The literal is split after \xA0 because a hex escape takes in every hex digit that follows,
  // and b and c are hex digits.
  for (const char* n : {"abc", "ABC", "Abc",
                        "\xC3\xA0"
                        "bc",
                        "abd"}) {
    db_.execute("INSERT INTO Items(Name, Code) VALUES (?1, ?1)", {QString::fromUtf8(n)});
  }
  // Name has an index, Code has none: both compare alike.
  for (const char* column : {"Name", "Code"}) {
    SCOPED_TRACE(column);
    const QString c = column;
    EXPECT_EQ(names("SELECT Name FROM Items WHERE " + c + " = ?1 ORDER BY ID", {"aBC"}),
              (QStringList{"abc", "ABC", "Abc"}));
    EXPECT_EQ(names("SELECT Name FROM Items WHERE " + c + " > ?1 ORDER BY ID", {"ABC"}),
              (QStringList{QString::fromUtf8("\xC3\xA0"
                                             "bc"),
                           "abd"}));
    EXPECT_EQ(db_.openRecordset("SELECT COUNT(*) AS N FROM (SELECT DISTINCT " + c + " FROM Items)")
                  .value("N")
                  .toInt(),
              3);
  }
  // By bytes àbc would be the maximum, as 0xC3 lies above the 0x61 of a; in Dutch order it stays
  // beside abc, before abd.
  EXPECT_EQ(db_.openRecordset("SELECT MAX(Name) AS M FROM Items").value("M").toString(), "abd");
}

// The database header's examples, as callers write them: a bare column
// keeps the order; an expression keeps it when it names the collation.
TEST_F(CollationTest, ExpressionsKeepTheOrderWhenTheyNameIt) {
  for (const char* n : {"ABC", "\xC3\xA9t\xC3\xA9", "ete", "Etna", "abd"}) {
    db_.execute("INSERT INTO Items(Name) VALUES (?1)", {QString::fromUtf8(n)});
  }
  db_.execute("INSERT INTO Items(Name) VALUES (NULL)");
  const QString ete = QString::fromUtf8("\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(names("SELECT Name FROM Items WHERE Name = ?1", {"abc"}), QStringList{"ABC"});
  EXPECT_EQ(names("SELECT Name FROM Items WHERE ifnull(Name, '') COLLATE dutch_ci = 'abc'"),
            QStringList{"ABC"});
  EXPECT_EQ(names("SELECT Name FROM Items WHERE ifnull(Name, '') COLLATE dutch_ci = ?1", {"abc"}),
            QStringList{"ABC"});
  // COLLATE binds tighter than ||, so it is attached to 'x' alone; SQLite still uses a collation
  // named inside an operand for the whole comparison.
  EXPECT_EQ(names("SELECT Name FROM Items WHERE Name || 'x' COLLATE dutch_ci = ?1", {"ABCX"}),
            QStringList{"ABC"});
  const QStringList order = {"<null>", "ABC", "abd", "ete", ete, "Etna"};
  EXPECT_EQ(names("SELECT Name FROM Items ORDER BY Name"), order);
  // Null becomes an empty text here and still comes first, since no row holds a real empty Name to
  // tie with it.
  EXPECT_EQ(names("SELECT Name FROM Items ORDER BY ifnull(Name, '') COLLATE dutch_ci"), order);
  EXPECT_EQ(names("SELECT Name FROM Items WHERE substr(Name, 1, 1) COLLATE dutch_ci = 'e' "
                  "ORDER BY Name"),
            (QStringList{"ete", "Etna"}));
  // Without it an expression compares bytes: the reason for the rule.
  EXPECT_EQ(names("SELECT Name FROM Items WHERE ifnull(Name, '') = 'abc'"), QStringList{});
}

}  // namespace

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

// The shortcut for ASCII texts orders every pair as the general comparison
// does: seeded random texts over cases, digits, symbols, blanks, NUL and a
// few letters beyond ASCII (ligatures and diacritics), of equal and unequal
// lengths, with shared beginnings.
TEST(DutchCompare, AsciiShortcutAgreesWithTheGeneralComparison) {
  // The NUL piece needs the counted constructor: made from a plain literal, the string would end
  // before it and be empty.
  const std::vector<std::string> pieces = {"a", "A", "b", "Z", "z", "0", "9", " ", "\t", "-", "_",
                                           "~", "[", std::string(1, '\0'), "\x7f", "é", "É", "ß",
                                           "ss", "æ", "ae", "ĳ", "ij", "e", "f"};
  // The standard fixes the sequence mt19937 gives for a seed, so a failing pair turns up again on
  // the next run.
  std::mt19937 random(20261213);
  const auto text = [&] {
    std::string s;
    const int length = int(random() % 7);
    for (int i = 0; i < length; ++i) s += pieces[random() % pieces.size()];
    return s;
  };
  for (int i = 0; i < 50000; ++i) {
    const std::string common = random() % 2 ? text() : std::string();
    const std::string a = common + text();
    const std::string b = common + text();
    // Lengths go along with the pointers because the texts may contain NUL, and only the sign of
    // each result counts.
    EXPECT_EQ(sign(dao::detail::compareDutch(a.data(), a.size(), b.data(), b.size())),
              sign(dao::detail::compareDutchGeneral(a.data(), a.size(), b.data(), b.size())))
        << a << " | " << b;
  }
}

}  // namespace
