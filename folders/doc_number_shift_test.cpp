/*
 * Checks the renumbering at two levels: the name rule alone, by a table of names and steps, and
 * the whole run over a scratch archive with a simple in-memory list. The runs compare the list
 * text with the stored names, also when an error stops them halfway.
 */
#include "folders/doc_number_shift.h"

#include <gtest/gtest.h>

#include "folders/folders_test_util.h"
#include "folders/item_keys.h"
#include "foundations/test_colour_log.h"

namespace folders {
namespace {

TEST(DocNumberShift, NameRule) {
  struct Case {
    QString name;
    int step;
    // nullopt stands for a name that the rule leaves alone.
    std::optional<QString> result;
  };
  // Among the edges: "Scan 10" less 1 keeps its width as "09", while "Scan 99" grows to "100".
  // "Scan 7 " ends in a blank, so no digits are found at its end. The long row of zeros has the
  // value 5 and is no overflow. " 5" shows that a blank alone is enough in front of the number.
  const Case cases[] = {
      {"Scan 009", 1, "Scan 010"},   {"Scan 10", -1, "Scan 09"},  {"Scan 99", 1, "Scan 100"},
      {"Scan 000", 1, "Scan 001"},   {"Scan 1", -1, "Scan 0"},    {"Scan 0", -1, std::nullopt},
      {"Scan 000", -1, std::nullopt}, {"2004", 1, std::nullopt},  {"Scan-12", 1, std::nullopt},
      {"Scan 12a", 1, std::nullopt}, {"Scan 7 ", 1, std::nullopt}, {"Scan 40000", 1, std::nullopt},
      {"Scan 32767", 1, std::nullopt}, {"Scan 32767", -1, "Scan 32766"},
      {"A b 0000000000000000000005", 1, "A b 0000000000000000000006"},
      {" 5", 1, " 6"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShiftNumberInName(c.name, c.step), c.result) << qPrintable(c.name);
}

// A list as the run sees it.
struct List : NumberShiftList {
  struct Item {
    QString key;
    QString text;
    bool selected = false;
  };
  // Filled and changed directly by the tests; setText overwrites the text here, so the outcome can
  // be read back from it.
  QList<Item> items;
  int count() const override { return int(items.size()); }
  int selectedCount() const override {
    return int(std::count_if(items.begin(), items.end(), [](const Item& i) { return i.selected; }));
  }
  bool isSelected(int i) const override { return items.at(i).selected; }
  // Gives the first selected item. ChangeAllDocNumbers asks for it only when no more than one is
  // selected.
  int currentSelected() const override {
    for (int i = 0; i < count(); ++i)
      if (items.at(i).selected) return i;
    return -1;
  }
  QString key(int i) const override { return items.at(i).key; }
  QString text(int i) const override { return items.at(i).text; }
  void setText(int i, const QString& t) override { items[i].text = t; }
};

TEST(DocNumberShift, SelectedItemsFromTheTableNames) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t f = folderstest::AddFolder(db, "F");
  const std::int32_t p1 = folderstest::Add(db, {"Scan 009", f});
  const std::int32_t p2 = folderstest::Add(db, {"Scan 5", f});
  const std::int32_t p3 = folderstest::Add(db, {"Table 7", f, false, "FFSTR_PDF"});
  const std::int32_t mp = folderstest::Add(db, {"Multi 3", f, false, "MP[x]"});
  const std::int32_t sub = folderstest::AddFolder(db, "Sub 4", f);
  List list;
  // Five of the six items are selected, so the run walks the list. The PK and PY items change, the
  // MK and FK items keep their names, and PK999 has no row. The PY item shows a text unlike its
  // stored name and still ends as "Table 8", because the number is taken from the table.
  list.items = {{ItemKey("PK", p1), "Scan 009", true},
                {ItemKey("PK", p2), "Scan 5", false},
                {ItemKey("PY", p3), "shown differently", true},
                {ItemKey("MK", mp), "Multi 3", true},
                {ItemKey("FK", sub), "Sub 4", true},
                {"PK999", "Gone 1", true}};
  EXPECT_EQ(ChangeAllDocNumbers(db, list, 1), std::nullopt);
  EXPECT_EQ(list.items.at(0).text, "Scan 010");
  EXPECT_EQ(list.items.at(1).text, "Scan 5");
  EXPECT_EQ(list.items.at(2).text, "Table 8");
  EXPECT_EQ(list.items.at(3).text, "Multi 3");
  EXPECT_EQ(list.items.at(4).text, "Sub 4");
  EXPECT_EQ(list.items.at(5).text, "Gone 1");  // renamed only when its row was
  EXPECT_EQ(folderstest::ValueOf(db, p1, "Name").toString(), "Scan 010");
  EXPECT_EQ(folderstest::ValueOf(db, p2, "Name").toString(), "Scan 5");
  EXPECT_EQ(folderstest::ValueOf(db, p3, "Name").toString(), "Table 8");
  EXPECT_EQ(folderstest::ValueOf(db, mp, "Name").toString(), "Multi 3");

  // Leaves exactly one item selected, which sends the run through currentSelected() instead of the
  // loop.
  for (auto& i : list.items) i.selected = false;
  list.items[1].selected = true;
  EXPECT_EQ(ChangeAllDocNumbers(db, list, -1), std::nullopt);
  EXPECT_EQ(list.items.at(1).text, "Scan 4");
}

TEST(DocNumberShift, TooLongNameEndsTheRun) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  // 47 letters plus " 99" make 50 characters. Adding 1 turns 99 into 100 and the name into 51,
  // which the write must reject.
  const QString fifty = QString(47, QChar('x')) + " 99";
  const std::int32_t a = folderstest::Add(db, {"A 1"});
  const std::int32_t b = folderstest::Add(db, {fifty});
  const std::int32_t c = folderstest::Add(db, {"C 1"});
  List list;
  // The order matters: the item before the failing one keeps its new name, and the one after it
  // must not be reached.
  list.items = {{ItemKey("PK", a), "A 1", true}, {ItemKey("PK", b), fifty, true},
                {ItemKey("PK", c), "C 1", true}};
  ColourLog log;
  const std::optional<NumberShiftError> error = ChangeAllDocNumbers(db, list, 1);
  // ASSERT, because error is dereferenced on the next line.
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->number, 3163);
  EXPECT_TRUE(log.has("Error code 3163 while updating name index", LOG_ERROR));
  EXPECT_EQ(list.items.at(0).text, "A 2");
  EXPECT_EQ(list.items.at(1).text, fifty);
  EXPECT_EQ(list.items.at(2).text, "C 1");
  // The failed write must leave the stored name as it was, in step with the list text.
  EXPECT_EQ(folderstest::ValueOf(db, b, "Name").toString(), fifty);
  EXPECT_EQ(folderstest::ValueOf(db, c, "Name").toString(), "C 1");
}

TEST(DocNumberShift, ReadOnlyDatabaseEndsTheRun) {
  const QString path = folderstest::MakeArchivePath();
  // Declared outside the block, whose end closes the writable database before the same file is
  // opened again read-only.
  std::int32_t a = 0;
  {
    dao::Database db = folderstest::OpenArchive(path);
    a = folderstest::Add(db, {"A 1"});
  }
  dao::Database ro = folderstest::OpenArchive(path, true);
  List list;
  list.items = {{ItemKey("PK", a), "A 1", true}};
  const std::optional<NumberShiftError> error = ChangeAllDocNumbers(ro, list, 1);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->number, 3027);
  // The text is set only after a successful write, so it stays as it was.
  EXPECT_EQ(list.items.at(0).text, "A 1");
}

}  // namespace
}  // namespace folders
