/*
 * Checks three things: the text SortText makes for a row, the order SortRows gives on those texts,
 * and the column widths worked out from a list's width. SortText and SortRows must be given the
 * same direction, because the text itself changes with it. The width test writes registry values
 * first and then reads back what ReadListColumnWidths left there.
 */
#include "folders/list_sort.h"

#include <gtest/gtest.h>

#include "foundations/registry.h"

namespace folders {
namespace {

TEST(ListSort, SortTexts) {
  struct Case {
    SortKind kind;
    int column;
    QString key;
    QString text;
    bool ascending;
    QString want;
  };
  // The leading digit keeps groups apart: folders take 1, documents 2, and the up row 0 ascending
  // but 3 descending, so it comes first both ways. Numbers are padded to six digits, "12" under
  // MK3 giving 2 + 000012, while a longer one such as 1234567 is kept whole.
  const Case cases[] = {
      {SortKind::Text, 1, "RK3", "..", true, "0.."},
      {SortKind::Text, 1, "RK3", "..", false, "3.."},
      {SortKind::Text, 1, "FK3", "Tax", true, "1Tax"},
      {SortKind::Text, 2, "PK3", "\\A", false, "2\\A"},
      {SortKind::Date, 3, "DT20040105", "05-01-04", true, "DT20040105"},
      {SortKind::Date, 3, "DT", "", true, "DT"},
      {SortKind::Date, 3, "DT", "", false, "DT99999999"},
      {SortKind::Date, 1, "DT", "", false, "DT"},
      {SortKind::Number, 2, "MK3", "12", true, "2000012"},
      {SortKind::Number, 2, "FK3", "7", false, "1000007"},
      {SortKind::Number, 2, "PK3", " ", true, "2 "},
      {SortKind::Number, 2, "PK3", "1234567", true, "21234567"},
      {SortKind::Number, 1, "PK3", "x", true, "PK3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SortText(c.kind, c.column, c.key, c.text, c.ascending), c.want) << qPrintable(c.key);
}

struct Row {
  QString key;
  QString text;
};

QStringList Texts(const QList<Row>& rows) {
  QStringList t;
  for (const Row& r : rows) t.append(r.text);
  return t;
}

TEST(ListSort, UpEntryFirstFoldersApart) {
  const QList<Row> start = {{"PK1", "beta"}, {"FK2", "Zeta"}, {"RK3", ".."},
                            {"PK4", "Alpha"}, {"FK5", "alpha"}};
  for (bool ascending : {true, false}) {
    QList<Row> rows = start;
    SortRows<Row>(rows, [&](const Row& r) { return SortText(SortKind::Text, 1, r.key, r.text, ascending); },
                  ascending);
    if (ascending)
      EXPECT_EQ(Texts(rows), (QStringList{"..", "alpha", "Zeta", "Alpha", "beta"}));
    else
      EXPECT_EQ(Texts(rows), (QStringList{"..", "beta", "Alpha", "Zeta", "alpha"}));
  }
  // A row without a date comes first in either direction: ascending "DT" is the shortest text,
  // descending it becomes DT99999999.
  QList<Row> dates = {{"DT20040105", "a"}, {"DT", "none"}, {"DT19991231", "b"}};
  for (bool ascending : {true, false}) {
    QList<Row> rows = dates;
    SortRows<Row>(rows, [&](const Row& r) { return SortText(SortKind::Date, 3, r.key, r.text, ascending); },
                  ascending);
    EXPECT_EQ(rows.first().text, "none");
  }
}

TEST(ListSort, ColumnWidthsFromGeometry) {
  EXPECT_EQ(DocumentNameColumnDefault(6000, 17), 6000 - 2000 - 17);
  // Of the 4745 left after R, name takes 0.7 (3321.5) and date 0.3 (1423.5). Both halves round to
  // even, so together they make 4746.
  const SearchColumnDefaults d = SearchColumnDefault(5000, 17, 15);
  // R = min(255, 1000) = 255, B = 2 x 4745 = 9490
  EXPECT_EQ(d.name, 3322);  // 3321.5 rounds to even
  EXPECT_EQ(d.location, 4745);
  EXPECT_EQ(d.date, 1424);  // 1423.5
  // Here 0.2 x 1000 = 200 is below 255, which leaves 1000 - 200 = 800.
  EXPECT_EQ(SearchColumnDefault(1000, 17, 15).location, 800);  // R = 0.2 L

  const QString key = QString(Registry::kSettingsKey) + "\\Geometry";
  ASSERT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, key, "l", 1234));
  ASSERT_TRUE(Registry::SetDWORD(HKEY_CURRENT_USER, key, "c", -32768));  // reads as missing
  const ListColumnWidths w = ReadListColumnWidths(6000, 5000, 17, 15);
  EXPECT_EQ(w.documents[0], 3983);
  EXPECT_EQ(w.documents[1], 1234);
  EXPECT_EQ(w.documents[2], 1000);
  EXPECT_EQ(w.search[0], 3322);
  for (const char* v : {"a", "b", "c", "d", "e"})
    EXPECT_NE(Registry::GetDWORD(HKEY_CURRENT_USER, key, v), Registry::kMissingNumber) << v;
  // The value that read as missing was replaced in the registry by the default, the same 3322 as
  // in search[0].
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, key, "c"), 3322);
}

}  // namespace
}  // namespace folders
