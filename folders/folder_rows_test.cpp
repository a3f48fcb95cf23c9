/*
 * Lists a folder's documents and walks folders up to the top level, checking the results against
 * entries each archive-based test creates for itself. The listing tests share a fixture that
 * readies the date format first, since they count log lines and a line logged during setup would
 * spoil the count. Where a load may change stored dates, the tests check both the returned rows
 * and the value read back from the database. The ancestry tests use the same helpers but need no
 * fixture.
 */
#include "folders/folder_rows.h"

#include <gtest/gtest.h>

#include "folders/folder_ancestry.h"
#include "folders/folders_test_util.h"
#include "foundations/custom_date.h"
#include "foundations/test_colour_log.h"

namespace folders {
namespace {

using folderstest::Add;
using folderstest::AddFolder;

// Passing a fixed day as today makes repairs predictable: a repaired date is stored as "20261212",
// which cannot be confused with the "20040105" of untouched entries.
const QDate kToday(2026, 12, 12);

// The display pattern is built, and logged, at its first use: before the
// logs the tests look at.
class FolderRows : public ::testing::Test {
 protected:
  void SetUp() override { CustomDate::InitDateFormat(); }
};

// The folder holds 14 entries, but 10 rows are expected: the subfolder and the three "MC" pages
// get none. The wanted order is by name, not by creation, so "A picture" comes first although
// several entries were added before it.
TEST_F(FolderRows, EveryKindWithKeysImagesAndPages) {
  const QString path = folderstest::MakeArchivePath();
  dao::Database db = folderstest::OpenArchive(path);
  const std::int32_t f = AddFolder(db, "F");
  AddFolder(db, "Sub", f);
  const std::int32_t mp = Add(db, {"B multi", f, false, "MP[x]"});
  // The last value is the page number. Pages 2 and 5 must give the count "5", so the highest
  // number decides and not how many page entries exist; a multipage document without any such
  // entries counts as "1".
  Add(db, {"page 2", f, false, "MC" + QString::number(mp), "20040105", 2});
  Add(db, {"page 5", f, false, "MC" + QString::number(mp), "20040105", 5});
  const std::int32_t lone = Add(db, {"C lone multi", f, false, "MP[y]"});
  const std::int32_t pic = Add(db, {"A picture", f});
  const std::int32_t pdf = Add(db, {"D pdf", f, false, "FFSTR_PDF"});
  const std::int32_t docf = Add(db, {"E doc", f, false, "FFSTR_DOC"});
  const std::int32_t txt = Add(db, {"F txt", f, false, "FFSTR_TXT"});
  const std::int32_t rtf = Add(db, {"G rtf", f, false, "FFSTR_RTF"});
  const std::int32_t htm = Add(db, {"H htm", f, false, "FFSTR_HTM"});
  const std::int32_t udf = Add(db, {"I udf", f, false, "FFSTR_UDFX"});
  // The lowercase prefix is not taken as multipage, so this row is expected with "UK", image 8 and
  // a blank page count, just like the unlisted type above it.
  const std::int32_t lower = Add(db, {"J lower", f, false, "mp[z]"});
  // This page points at a document that the test never made; it still must not surface as a row of
  // its own.
  Add(db, {"orphan page", f, false, "MC99999"});
  Add(db, {"elsewhere", 0});

  ColourLog log;
  const FolderListing listing = LoadFolderRows(db, f, kToday);
  struct Want {
    QString key;
    int image;
    QString pages;
  };
  const QList<Want> want = {
      {"PK" + QString::number(pic), 2, " "},   {"MK" + QString::number(mp), 9, "5"},
      {"MK" + QString::number(lone), 9, "1"},  {"PY" + QString::number(pdf), 4, " "},
      {"DY" + QString::number(docf), 5, " "},  {"TY" + QString::number(txt), 6, " "},
      {"RY" + QString::number(rtf), 5, " "},   {"HY" + QString::number(htm), 7, " "},
      {"UK" + QString::number(udf), 8, " "},   {"UK" + QString::number(lower), 8, " "},
  };
  // A fatal check, because the loop below indexes the listing with positions of the wanted list
  // and would run past the end of a shorter one.
  ASSERT_EQ(listing.rows.size(), want.size());
  for (qsizetype i = 0; i < want.size(); ++i) {
    const FolderListRow& r = listing.rows.at(i);
    EXPECT_EQ(r.key, want.at(i).key) << i;
    EXPECT_EQ(r.image, want.at(i).image) << i;
    EXPECT_EQ(r.pages, want.at(i).pages) << i;
    EXPECT_EQ(r.dateKey, "DT20040105");
    EXPECT_EQ(r.displayDate, CustomDate::FormatDisplayDate("20040105"));
  }
  EXPECT_EQ(listing.rows.first().text, "A picture");
  EXPECT_EQ(listing.repaired, 0);
  EXPECT_TRUE(log.lines().isEmpty());

  const FolderListing top = LoadFolderRows(db, 0, kToday);
  ASSERT_EQ(top.rows.size(), 1);
  EXPECT_EQ(top.rows.first().text, "elsewhere");
  // A negative id must behave like 0 and give the one top-level document, not an empty listing.
  EXPECT_EQ(LoadFolderRows(db, -3, kToday).rows.size(), 1);
}

// The read-only load has to come first: the writable one replaces the bad dates, after which there
// would be nothing left to show that a read-only load leaves them alone. The inner blocks close
// each database before the next one opens the same archive.
TEST_F(FolderRows, BadDatesRepairedOnlyWhenWritable) {
  const QString path = folderstest::MakeArchivePath();
  std::int32_t f = 0, blank = 0, none = 0, dashed = 0, good = 0, sub = 0, odd = 0;
  {
    dao::Database db = folderstest::OpenArchive(path);
    f = AddFolder(db, "F");
    sub = Add(db, {"Sub", f, true, QVariant(), "   "});
    blank = Add(db, {"blank", f, false, QVariant(), "   "});
    none = Add(db, {"none", f, false, QVariant(), ""});
    // A person can read this as a date, but the dashes make it not a number, so it is replaced by
    // today.
    dashed = Add(db, {"dashed", f, false, QVariant(), "2004-01-05"});
    // Month 13 and day 99 do not exist, yet the text is a number, and that is all the repair looks
    // at; the value must survive unchanged.
    odd = Add(db, {"odd", f, false, QVariant(), "20041399"});
    good = Add(db, {"good", f});
  }
  {
    dao::Database ro = folderstest::OpenArchive(path, true);
    ColourLog log;
    const FolderListing listing = LoadFolderRows(ro, f, kToday);
    EXPECT_EQ(listing.repaired, 0);
    EXPECT_TRUE(log.lines().isEmpty());
    // Six entries were added below the folder, and the subfolder gets no row.
    ASSERT_EQ(listing.rows.size(), 5);
    EXPECT_EQ(folderstest::ValueOf(ro, dashed, "Date").toString(), "2004-01-05");
    // With no repair possible, the empty stored date goes through as it is and leaves only the
    // prefix in the key.
    for (const FolderListRow& r : listing.rows) {
      if (r.id == none) {
        EXPECT_EQ(r.dateKey, "DT");
      }
    }
  }
  dao::Database db = folderstest::OpenArchive(path);
  ColourLog log;
  const FolderListing listing = LoadFolderRows(db, f, kToday);
  EXPECT_EQ(listing.repaired, 4);  // the subfolder's date too
  EXPECT_EQ(log.lines().size(), 4);
  EXPECT_TRUE(log.has("Possible bad entry: null date field; set to current", LOG_ERROR));
  for (std::int32_t id : {sub, blank, none, dashed})
    EXPECT_EQ(folderstest::ValueOf(db, id, "Date").toString(), "20261212") << id;
  EXPECT_EQ(folderstest::ValueOf(db, odd, "Date").toString(), "20041399");
  EXPECT_EQ(folderstest::ValueOf(db, good, "Date").toString(), "20040105");
  // The row must carry the date written by the repair, not the blank one that was read before it.
  for (const FolderListRow& r : listing.rows) {
    if (r.id == blank) {
      EXPECT_EQ(r.dateKey, "DT20261212");
    }
  }
}

// The number alone picks the wording. An empty key still prints its brackets, so the line shows
// that no key was current.
TEST_F(FolderRows, LoadErrorLine) {
  EXPECT_EQ(FolderLoadErrorLine("Invalid key", 35603, "PK12"), "Invalid key (35603): Invalid key: [PK12]");
  EXPECT_EQ(FolderLoadErrorLine("Object required", 91, ""), "Object required (91) [Current key = ]");
}

// This database was never opened, so the query cannot run. The caller must get an exception and
// not an empty listing, which would look like an empty folder.
TEST_F(FolderRows, FailingQueryThrows) {
  dao::Database none;
  EXPECT_THROW(LoadFolderRows(none, 1), dao::DaoError);
}

// The two results run in opposite directions: the ids start at the folder asked for and climb,
// while the location reads from the top down.
TEST(FolderAncestry, LocationAndChain) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t a = AddFolder(db, "A");
  const std::int32_t b = AddFolder(db, "B", a);
  const std::int32_t c = AddFolder(db, "C", b);
  FolderAncestry got = GetFolderAncestry(db, c, true);
  EXPECT_EQ(got.location, "\\A\\B\\C");
  EXPECT_EQ(got.ids, (QList<std::int32_t>{c, b, a}));
  EXPECT_TRUE(got.complete);
  // The top level is its own chain: the single id 0 and a lone backslash.
  got = GetFolderAncestry(db, 0, true);
  EXPECT_EQ(got.location, "\\");
  EXPECT_EQ(got.ids, QList<std::int32_t>{0});
  // Without the location, the ids must still be collected in full.
  got = GetFolderAncestry(db, c, false);
  EXPECT_TRUE(got.location.isEmpty());
  EXPECT_EQ(got.ids.size(), 3);

  // No folder 999 exists. Its id is still listed as the last one reached, and the backslash moves
  // from the front of the location to its end, which tells a broken chain from a complete one.
  folderstest::SetParent(db, a, 999);  // dangling
  got = GetFolderAncestry(db, c, true);
  EXPECT_FALSE(got.complete);
  EXPECT_EQ(got.ids, (QList<std::int32_t>{c, b, a, 999}));
  EXPECT_EQ(got.location, "A\\B\\C\\");
}

TEST(FolderAncestry, LoopsStopWithARedLine) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t a = AddFolder(db, "A");
  const std::int32_t b = AddFolder(db, "B", a);
  const std::int32_t self = AddFolder(db, "S");
  // A and B are now each other's parent. Starting at B the walk takes B, then A, and stops when it
  // meets B again without listing it twice. The next call makes the shortest loop, a folder that
  // is its own parent.
  folderstest::SetParent(db, a, b);
  folderstest::SetParent(db, self, self);
  struct Case {
    std::int32_t start;
    QList<std::int32_t> ids;
    QString location;
  };
  for (const Case& c : {Case{b, {b, a}, "A\\B\\"}, Case{self, {self}, "S\\"}}) {
    // A new log for each case keeps the count of one line from including the case before.
    ColourLog log;
    const FolderAncestry got = GetFolderAncestry(db, c.start, true);
    EXPECT_FALSE(got.complete);
    EXPECT_EQ(got.ids, c.ids);
    EXPECT_EQ(got.location, c.location);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first().second, LOG_ERROR);
  }
}

}  // namespace
}  // namespace folders
