// The advanced search's statement and values, its batches over a subtree
// and the barcode re-check.
#include "search/search_query.h"

#include <gtest/gtest.h>

namespace {

using search::SearchCriteria;

// Ends in a blank so that a case can append its condition directly; the tests compare whole
// strings, so the order of the columns counts too.
const QString kSelect =
    "SELECT ID, Name, Date, Parent, Notes, IsFolder, Template1, Page FROM Folders WHERE ";
// Expected in place of kSelect when a barcode is filled, since the re-check needs the row's
// Content.
const QString kSelectContent =
    "SELECT ID, Name, Date, Parent, Notes, IsFolder, Template1, Page, Content FROM Folders WHERE ";
const QString kOrder = " ORDER BY IsFolder, Name";

// Each statement case starts from this range, so the two dates close its list of values whatever
// the other criteria are.
SearchCriteria year2004() {
  SearchCriteria c;
  c.dateFrom = "20040101";
  c.dateTo = "20041231";
  return c;
}

// One change to the 2004 criteria with the statement it must give. The sql leaves out the order,
// which the loop adds; values stand in the order of the placeholders.
struct QueryCase {
  const char* what;
  std::function<void(SearchCriteria&)> set;
  QString sql;
  QVariantList values;
};

TEST(SearchQuery, StatementsAndValues) {
  // One word is looked for in five columns, and each column has its own placeholder, so a word
  // takes five numbers and its value is bound five times.
  const QString words5 =
      "(Word1 LIKE ?%1 OR Word2 LIKE ?%2 OR Word3 LIKE ?%3 OR Word4 LIKE ?%4 OR Word5 LIKE ?%5)";
  // Each arg() fills the lowest marker still left, so words(2) gives ?2 to ?6.
  auto words = [&](int n) { return words5.arg(n).arg(n + 1).arg(n + 2).arg(n + 3).arg(n + 4); };
  // The form for criteria with nothing before the dates. Rows without a date pass whatever the
  // range is.
  const QString date1 = "(Date IS NULL OR (?1 <= Date AND Date <= ?2))";
  const QVariantList tax5{"*tax*", "*tax*", "*tax*", "*tax*", "*tax*"};
  const QVariantList range{"20040101", "20041231"};
  const QueryCase cases[] = {
      {"name and one word",
       [](SearchCriteria& c) {
         // The name takes ?1 and the word ?2 to ?6, which leaves ?7 and ?8 to the dates.
         c.name = "inv";
         c.words[0] = "tax";
       },
       kSelect + "Name LIKE ?1 AND " + words(2) +
           " AND (Date IS NULL OR (?7 <= Date AND Date <= ?8))",
       QVariantList{"*inv*"} + tax5 + range},
      {"no criteria", [](SearchCriteria&) {}, kSelect + date1, range},
      {"blanks are no criteria",
       [](SearchCriteria& c) {
         // Fields of blanks must add neither a condition nor a placeholder: the expected statement
         // is the one of the case without criteria.
         c.name = "   ";
         c.postal = " ";
         c.words[2] = "  ";
         c.notes = "   ";
         c.content = "  ";
         c.barcode = "   ";
       },
       kSelect + date1, range},
      {"exact name keeps typed wildcards, loses quotes",
       [](SearchCriteria& c) {
         // An exact name gets no asterisks around it. Only the quotes go; the typed asterisk and
         // the blank at the end stay, so the value is "a*b " with four characters.
         c.name = "\"a*b\" ";
         c.exactName = true;
       },
       kSelect + "Name LIKE ?1 AND (Date IS NULL OR (?2 <= Date AND Date <= ?3))",
       QVariantList{"a*b "} + range},
      {"two words",
       [](SearchCriteria& c) {
         // The empty words between the two take no numbers: the first word has ?1 to ?5, the
         // second ?6 to ?10, and the dates follow with ?11.
         c.words[0] = "tax";
         c.words[3] = "2004";
       },
       kSelect + words(1) + " AND " + words(6) +
           " AND (Date IS NULL OR (?11 <= Date AND Date <= ?12))",
       tax5 + QVariantList{"*2004*", "*2004*", "*2004*", "*2004*", "*2004*"} + range},
      {"postal", [](SearchCriteria& c) { c.postal = "O'B"; },
       kSelect + "Postal LIKE ?1 AND (Date IS NULL OR (?2 <= Date AND Date <= ?3))",
       QVariantList{"*O'B*"} + range},
      {"notes red car in both columns",
       [](SearchCriteria& c) { c.notes = " red\r\ncar "; },
       kSelect +
           "((Notes LIKE ?1 AND Notes LIKE ?2) OR (Content LIKE ?3 AND Content LIKE ?4)) AND "
           "(Date IS NULL OR (?5 <= Date AND Date <= ?6))",
       QVariantList{"*red*", "*car*", "*red*", "*car*"} + range},
      {"barcode 1O0 with contents",
       [](SearchCriteria& c) {
         c.barcode = "1O0";
         c.content = "total";
       },
       kSelectContent +
           "((Notes LIKE ?1) OR (Content LIKE ?2)) AND ((Content LIKE ?3) OR (Notes LIKE ?4)) AND "
           "(Date IS NULL OR (?5 <= Date AND Date <= ?6))",
       QVariantList{"*total*", "*total*", "*1??*", "*1??*"} + range},
      {"barcode without contents asks for a value",
       [](SearchCriteria& c) { c.barcode = "a\"o"; },
       kSelectContent +
           "(Notes LIKE ?1 OR Content LIKE ?2) AND ((Content LIKE ?3) OR (Notes LIKE ?4)) AND "
           "(Date IS NULL OR (?5 <= Date AND Date <= ?6))",
       QVariantList{"**", "**", "*a\"?*", "*a\"?*"} + range},
      {"barcode with contents of blanks",
       [](SearchCriteria& c) {
         // Beside a barcode, contents of blanks still ask for a value with "**", whereas blanks
         // without a barcode add no condition at all.
         c.barcode = "7";
         c.content = "   ";
       },
       kSelectContent +
           "(Notes LIKE ?1 OR Content LIKE ?2) AND ((Content LIKE ?3) OR (Notes LIKE ?4)) AND "
           "(Date IS NULL OR (?5 <= Date AND Date <= ?6))",
       QVariantList{"**", "**", "*7*", "*7*"} + range},
      {"folders only", [](SearchCriteria& c) { c.foldersOnly = true; },
       kSelect + "IsFolder AND (Date IS NULL OR (?1 <= Date AND Date <= ?2))", range},
      {"user text with SQL and codes stays a value",
       [](SearchCriteria& c) { c.name = "x' OR 1=1 -- %s%n"; },
       kSelect + "Name LIKE ?1 AND (Date IS NULL OR (?2 <= Date AND Date <= ?3))",
       QVariantList{"*x' OR 1=1 -- %s%n*"} + range},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.what);
    SearchCriteria criteria = year2004();
    // The change is made on a fresh copy of the 2004 criteria, so no case sees what another one
    // set.
    c.set(criteria);
    const search::SearchQuery q = search::BuildSearchQuery(criteria);
    // Without parent ids no parent condition is added, so the order follows the query's own text
    // directly.
    const search::SqlPart s = search::BatchStatement(q, {});
    EXPECT_EQ(s.sql, c.sql + kOrder);
    EXPECT_EQ(s.values, c.values);
    // Content may be selected only when the barcode is filled; one of blanks counts as not filled.
    EXPECT_EQ(q.withContent, search::IsFilled(criteria.barcode));
  }
}

// Checks which ids share a batch, then that their placeholders carry on from those of the query.
TEST(SearchQuery, ParentBatches) {
  using Batches = std::vector<QList<std::int32_t>>;
  // Without the restriction the folder and its subfolders are ignored. The result is one batch
  // without ids, not an empty list, so the statement still runs once.
  EXPECT_EQ(search::ParentBatches(false, 5, {7, 8}), (Batches{{}}));
  // An id of 0 or below names no folder to restrict to; with no subfolders either, the one batch
  // stays empty.
  EXPECT_EQ(search::ParentBatches(true, 0, {}), (Batches{{}}));
  EXPECT_EQ(search::ParentBatches(true, -1, {}), (Batches{{}}));
  EXPECT_EQ(search::ParentBatches(true, 5, {}), (Batches{{5}}));
  EXPECT_EQ(search::ParentBatches(true, 5, {7, 8, 9}), (Batches{{5, 7, 8, 9}}));
  // A damaged tree naming folders twice, or the folder itself, lists each once.
  EXPECT_EQ(search::ParentBatches(true, 5, {7, 5, 8, 7, 9}), (Batches{{5, 7, 8, 9}}));

  // The 120 ids 1001 to 1120 need three batches: 5 with 1001 to 1050, then 1051 to 1100, then 1101
  // to 1120.
  QList<std::int32_t> sub;
  for (int i = 1; i <= 120; ++i) sub << 1000 + i;
  const Batches b = search::ParentBatches(true, 5, sub);
  ASSERT_EQ(b.size(), 3u);
  // The folder itself comes on top of the first 50 subfolders, hence 51.
  EXPECT_EQ(b[0].size(), 51);
  EXPECT_EQ(b[0].front(), 5);
  EXPECT_EQ(b[0].back(), 1050);
  EXPECT_EQ(b[1].size(), 50);
  EXPECT_EQ(b[1].front(), 1051);
  EXPECT_EQ(b[2], sub.mid(100));

  SearchCriteria c = year2004();
  c.thisFolder = true;
  // The query itself holds no parent condition even with thisFolder set; it comes from the ids
  // given here. The dates use ?1 and ?2, so the four parents get ?3 to ?6.
  const search::SqlPart s = search::BatchStatement(search::BuildSearchQuery(c), {5, 7, 8, 9});
  EXPECT_EQ(s.sql, kSelect + "(Date IS NULL OR (?1 <= Date AND Date <= ?2)) AND Parent IN (?3, ?4, ?5, ?6)" + kOrder);
  EXPECT_EQ(s.values, (QVariantList{"20040101", "20041231", 5, 7, 8, 9}));
}

// Numbering starts at 3 in each case, to show that firstParam is kept. Words are put in
// parentheses, even a single one; a text of blanks, line breaks or quotes alone gives the bare
// condition with "**".
TEST(SearchQuery, BuildWordsLike) {
  struct Case {
    QString text, sql;
    QVariantList values;
  } cases[] = {
      {"red car", "(Notes LIKE ?3 AND Notes LIKE ?4)", {"*red*", "*car*"}},
      {"  \"red\"  ", "(Notes LIKE ?3)", {"*red*"}},
      {"", "Notes LIKE ?3", {"**"}},
      {"   ", "Notes LIKE ?3", {"**"}},
      {"\r\n", "Notes LIKE ?3", {"**"}},
      {"\"\"", "Notes LIKE ?3", {"**"}},
  };
  for (const Case& c : cases) {
    const search::SqlPart p = search::BuildWordsLike("Notes", c.text, 3);
    EXPECT_EQ(p.sql, c.sql) << c.text.toStdString();
    EXPECT_EQ(p.values, c.values) << c.text.toStdString();
  }
}

// Unlike in the statement's patterns, an asterisk here matches only an asterisk, and quotes must
// occur in the text. The part returned keeps the text's own spelling: "AB" finds "ab".
TEST(SearchQuery, MatchBarcode) {
  struct Case {
    QString text, barcode;
    bool match;
    QString matched;
  } cases[] = {
      {"code 100 here", "1O0", true, "100"},
      {"code 1O0 here", "1O0", true, "1O0"},
      {"code 10o here", "1o0", true, "10o"},
      {"code 1A0", "1O0", false, ""},
      {"abc", "", true, ""},
      {"", "x", false, ""},
      {"x", "xy", false, ""},
      {"Tail ab", "AB", true, "ab"},
      {"quote \"Q\"", "\"q\"", true, "\"Q\""},
      {"star *", "*", true, "*"},
      {"no star", "*", false, ""},
  };
  for (const Case& c : cases) {
    // Declared anew for each case, so the empty string expected after a failed match cannot be
    // left over from an earlier one.
    QString matched;
    EXPECT_EQ(search::MatchBarcode(c.text, c.barcode, &matched), c.match)
        << c.text.toStdString() << " / " << c.barcode.toStdString();
    EXPECT_EQ(matched, c.matched);
  }
  // A long text without a match ends in its time.
  EXPECT_FALSE(search::MatchBarcode(QString(200000, 'a'), QString(50, 'a') + "b"));
}

}  // namespace
