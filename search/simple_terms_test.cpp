// The simple search's parser and its test of a row's fields.
#include "search/simple_terms.h"

#include <gtest/gtest.h>

namespace {

// Each row gives the exact lists expected. A list without terms holds one empty string, not
// nothing. Of several signs before a term the last one counts: "+-x" excludes x, "-+x" requires
// it. A space between sign and word drops the sign, and an unclosed quote still gives its term but
// returns false.
TEST(SimpleTerms, Parse) {
  struct Case {
    QString text;
    QStringList must, mustNot;
    bool balanced;
  } cases[] = {
      {"", {""}, {""}, true},
      {"  + - \"\" ", {""}, {""}, true},
      {"-\"annual report\" 2004", {"2004"}, {"annual report"}, true},
      {"+-x", {""}, {"x"}, true},
      {"-+x", {"x"}, {""}, true},
      {"x-y", {"x-y"}, {""}, true},
      {"\"-x\"", {"-x"}, {""}, true},
      {"ab\"c d\"e", {"abc d", "e"}, {""}, true},
      {"- x", {"x"}, {""}, true},
      {"\"\"", {""}, {""}, true},
      {"a\r\nb\rc", {"a", "b", "c"}, {""}, true},
      {"\"a b", {"a b"}, {""}, false},
      {"-a -b c", {"c"}, {"a", "b"}, true},
      {"\"a  b\"", {"a  b"}, {""}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // Both lists start with old entries, so a parser that added to them instead of replacing them
    // would fail each row.
    QStringList must{"old"}, mustNot{"old", "older"};
    EXPECT_EQ(search::ParseSimpleSearch(c.text, must, mustNot), c.balanced);
    EXPECT_EQ(must, c.must);
    EXPECT_EQ(mustNot, c.mustNot);
  }
}

// No 16-bit limit: a text far over 32,767 characters still gives its terms.
TEST(SimpleTerms, LongTextKeepsItsTerms) {
  QString text = QString(40000, ' ') + "needle " + QString(40000, 'x');
  QStringList must, mustNot;
  EXPECT_TRUE(search::ParseSimpleSearch(text, must, mustNot));
  // ASSERT, because the next lines index both entries.
  ASSERT_EQ(must.size(), 2);
  EXPECT_EQ(must[0], "needle");
  EXPECT_EQ(must[1].size(), 40000);
}

TEST(SimpleTerms, Matches) {
  // The terms below match regardless of case, but spaces count: "a b" is found in this row and "a
  // b" is not. Blank terms neither require nor exclude.
  search::SimpleFields row{"Invoice 2004", "tax", "", "", "", "", "a b", "Red CAR parked", ""};
  struct Case {
    QStringList must, mustNot;
    bool match;
  } cases[] = {
      {{""}, {""}, true},
      {{"invoice", "car"}, {""}, true},
      {{"red car"}, {""}, true},
      {{"a  b"}, {""}, false},
      {{"a b"}, {""}, true},
      {{"TAX", "missing"}, {""}, false},
      {{""}, {"parked"}, false},
      {{""}, {"bike", "  "}, true},
      {{"   "}, {""}, true},
      {{"50%"}, {""}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(search::MatchesTerms(row, c.must, c.mustNot), c.match) << c.must.join('|').toStdString();
}

}  // namespace
