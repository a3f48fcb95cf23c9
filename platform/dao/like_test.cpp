// LIKE with the engine's wildcards, through SQL.

#include <gtest/gtest.h>

#include "platform/dao/dao_test_util.h"
#include "platform/dao/database.h"
#include "platform/dao/jet_like.h"

#include <random>
#include <string>

using daotest::errorOf;

namespace {

// Each case goes through a real statement, so parameter binding and the call into like() are
// tested along with the matcher.
TEST(Like, WildcardsAndCase) {
  dao::Database db = dao::Database::open(daotest::makeItemsDatabase(daotest::scratch()), false,
                                         false, daotest::kConnect);
  // Some literals are split because a hex escape swallows every hex digit after it, and the c that
  // follows is one. In "[!]" the mark is followed at once by the closing bracket, so it negates
  // nothing and is itself the listed character; in "[a-]" the hyphen is a member for the same
  // reason.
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
    // SQLite turns "x LIKE y" into like(y, x), so the pattern ?2 arrives in likeFunction as
    // argv[0] and the value ?1 as argv[1].
    dao::Recordset rs = db.openRecordset(
        "SELECT ?1 LIKE ?2 AS M", {QString::fromUtf8(c.value), QString::fromUtf8(c.pattern)});
    EXPECT_EQ(rs.value("M").toInt() != 0, c.matches);
  }
  // For a Null on either side likeFunction returns without setting a result, and SQLite takes that
  // as NULL rather than as false.
  EXPECT_TRUE(db.openRecordset("SELECT NULL LIKE 'a' AS M").field("M").isNull());
  EXPECT_TRUE(db.openRecordset("SELECT 'a' LIKE NULL AS M").field("M").isNull());
  // ESCAPE makes SQLite call like() with three arguments; that form is registered too, just so
  // that it raises an error.
  EXPECT_EQ(errorOf([&] { db.openRecordset("SELECT 'a' LIKE 'a' ESCAPE '!' AS M"); }), 3000);

  // Many stars against a long text: quick however the pattern is built.
  dao::Recordset rs = db.openRecordset("SELECT ?1 LIKE ?2 AS M",
                                       {QString(20000, 'a'), QString("*a").repeated(200) + "*b"});
  // The text is ASCII, so matchLikeAscii answers. No star follows the final b, which pins it to
  // byte 19999; an a stands there, so the match fails before any run between stars is searched.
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
  // Digits sort before letters, so "2004 tax" comes first although it was inserted after "Tax
  // 2004".
  EXPECT_EQ(found, (QStringList{"2004 tax", "Tax 2004"}));
  // NOT binds looser than LIKE, so it negates the whole second test. 'inv*' finds "Invoice 2004"
  // and "invoices"; the first ends in four digits and is kept, which leaves one row to delete.
  EXPECT_EQ(db.execute("DELETE FROM Items WHERE Name LIKE 'inv*' AND NOT Name LIKE '*####'"), 1);
}

}  // namespace

namespace {

using dao::detail::compileLike;
using dao::detail::compileLikePattern;
using dao::detail::isAsciiText;
using dao::detail::matchLike;
using dao::detail::matchLikeAscii;

// The pointer is borrowed from the string: it holds only while the string lives unchanged. A
// temporary argument lasts to the end of the full expression, long enough for the calls below.
const unsigned char* bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// The general matcher's answer, taken as the truth.
bool general(const std::string& text, const std::string& pattern) {
  // compileLike returns a plain token vector, which selects the matchLike overload that never
  // looks for the fast path.
  return matchLike(compileLike(bytes(pattern), pattern.size()), bytes(text), text.size());
}

// compileLikePattern returns a LikePattern, which selects the overload that picks a path by
// isAsciiText, the same one likeFunction calls.
bool dispatched(const std::string& text, const std::string& pattern) {
  return matchLike(compileLikePattern(bytes(pattern), pattern.size()), bytes(text), text.size());
}

// Checks each case by up to three routes. The short ones probe the edges of the run logic: for
// "aba" against "ab*ab" the head takes 2 bytes, and the tail needs 2 more where 1 is left, so the
// two may not share the b.
TEST(Like, AsciiFastPathAgreesWithTheGeneralOne) {
  const struct {
    std::string text;
    std::string pattern;
    bool matches;
  } cases[] = {
      {"the Red Car is here", "*red car*", true},
      {"the Red Ca", "*red car*", false},
      {"red car", "red car", true},
      {"red cars", "red car", false},
      {"red car", "red*", true},
      {"a red car", "red*", false},
      {"my red", "*red", true},
      {"my reds", "*red", false},
      {"abcabcabd", "*abd", true},
      {"abcXbc", "a*bc*bc", true},
      {"abc", "a*bc*bc", false},
      {"abab", "ab*ab", true},
      {"aba", "ab*ab", false},
      {"tax return 2004", "tax*2004", true},
      {"Doc 12 end", "*doc ##*", true},
      {"Doc 1x end", "*doc ##*", false},
      {"1O0", "*1??*", true},
      {"x-b-y", "*[a-c]*", true},
      {"x-d-y", "*[a-c]*", false},
      {"X", "[!x]", false},
      {"Scan [A]", "Scan [[]*", true},
      {"a[", "*a[", true},
      {"50% off", "*50%*", true},
      {"", "*", true},
      {"", "", true},
      {"a", "", false},
      {"", "?", false},
      {"ab", "*?*?*?*", false},
      {"abc", "*?*?*?*", true},
      {"@", "`", false},  // '@' | 0x20 is '`': not the same letter
      {"[", "{", false},
      // Not ASCII: the general path must answer, folds reaching ASCII included.
      {"\xE2\x84\xAA" "elvin", "k*", true},  // Kelvin sign folds to k
      {"cla\xC5\xBF" "s", "*ss", true},       // long s folds to s
      {"a\xC3\xA9" "c", "a?c", true},
      {"\xC3\x89" "cole", "*\xC3\xA9" "cole", true},
      {"ecole", "*\xC3\xA9" "cole", false},
      {"kelvin", "\xE2\x84\xAA" "elvin", true},  // a non-ASCII pattern on ASCII text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " LIKE " + c.pattern);
    // ASSERT, because the other routes are measured against the general matcher: if it disagrees
    // with the table, the test ends here.
    ASSERT_EQ(general(c.text, c.pattern), c.matches);
    EXPECT_EQ(dispatched(c.text, c.pattern), c.matches);
    // matchLikeAscii looks each byte up in a table of 128 entries, so a byte of 0x80 or more would
    // read past its end. Only the text has to be ASCII; the pattern may hold anything.
    if (isAsciiText(bytes(c.text), c.text.size())) {
      const auto p = compileLikePattern(bytes(c.pattern), c.pattern.size());
      EXPECT_EQ(matchLikeAscii(p, bytes(c.text), c.text.size()), c.matches);
    }
  }
  // 33 bytes make four words of eight and one byte over, so both loops of isAsciiText run.
  EXPECT_TRUE(isAsciiText(bytes("plain text, long enough for words"), 33));
  // The 40 letters fill five words exactly, which leaves the two bytes of the accented letter to
  // the loop that takes single bytes.
  const std::string late = std::string(40, 'a') + "\xC3\xA9";
  EXPECT_FALSE(isAsciiText(bytes(late), late.size()));
}

TEST(Like, RandomTextsAndPatternsAgreeWithTheGeneralPath) {
  // Pieces that fold alike across cases and encodings, and every wildcard.
  const std::vector<std::string> textPieces = {
      "a", "A", "b", "B", "k", "K", "s", "S", "1", "2", " ", "[", "]", "*", "?", "#", "`", "@",
      "\xC3\xA9", "\xC3\x89", "\xE2\x84\xAA", "\xC5\xBF", "\xC3\x9F"};
  // Listing the star twice gives it 2 chances in 19 at each draw. The lone brackets can join with
  // their neighbours: "[", "a", "]" drawn in a row make a set.
  const std::vector<std::string> patternPieces = {
      "a", "B", "k", "s", "1", " ", "*", "*", "?", "#", "[a-b]", "[!k]", "[", "]", "[*]", "`",
      "\xC3\xA9", "\xE2\x84\xAA", "[\xC3\x89-\xC3\xAB]"};
  // The fixed seed makes a failure repeatable with the same standard library; another library's
  // distributions may draw other cases.
  std::mt19937 rng(20041231);
  // The length counts pieces, not bytes. A piece skipped by asciiOnly does not use up the count,
  // so the loop relies on each list having pieces that pass.
  auto build = [&](const std::vector<std::string>& pieces, int maxLen, bool asciiOnly) {
    std::uniform_int_distribution<int> len(0, maxLen);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::string out;
    for (int n = len(rng); n > 0;) {
      const std::string& piece = pieces[pick(rng)];
      if (asciiOnly && static_cast<unsigned char>(piece[0]) >= 0x80) continue;
      out += piece;
      --n;
    }
    return out;
  };
  int asciiRuns = 0, matched = 0;
  for (int i = 0; i < 40000; ++i) {
    // Every even round has ASCII text, 20000 of the 40000, so the floor of 15000 below holds
    // whatever is drawn.
    const bool asciiText = i % 2 == 0;
    const std::string text = build(textPieces, 24, asciiText);
    const std::string pattern = build(patternPieces, 8, i % 4 == 0);
    // The trace is what names the failing text and pattern, since random cases stand in no table.
    SCOPED_TRACE(text + " LIKE " + pattern);
    const bool truth = general(text, pattern);
    matched += truth;
    ASSERT_EQ(dispatched(text, pattern), truth);
    if (isAsciiText(bytes(text), text.size())) {
      ++asciiRuns;
      const auto p = compileLikePattern(bytes(pattern), pattern.size());
      ASSERT_EQ(matchLikeAscii(p, bytes(text), text.size()), truth);
    }
  }
  // Both paths were really exercised, with both answers.
  EXPECT_GT(asciiRuns, 15000);
  EXPECT_GT(matched, 1000);
  // Fewer than 39000 matches in 40000 rounds means more than 1000 mismatches; without both bounds,
  // paths that gave one constant answer would still agree.
  EXPECT_LT(matched, 39000);
}

}  // namespace
