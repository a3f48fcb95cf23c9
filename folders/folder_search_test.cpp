/*
 * Checks the name search on its own and then stepped through hit by hit, including a folder
 * deleted between two steps.
 */
#include "folders/folder_search.h"

#include <gtest/gtest.h>

#include "folders/folders_test_util.h"

namespace folders {
namespace {

using folderstest::AddFolder;

TEST(FolderSearch, TextMatchedLiterallyAndBlindToCase) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t abc = AddFolder(db, "ABC");
  const std::int32_t quoted = AddFolder(db, "say \"hi\" it's", abc);
  const std::int32_t star = AddFolder(db, "a*b?c#d", abc);
  const std::int32_t pct = AddFolder(db, "100% [draft]_1", abc);
  const std::int32_t empty = AddFolder(db, "", abc);
  folderstest::Add(db, {"ABC document", abc});
  struct Case {
    QString text;
    QList<std::int32_t> hits;
  };
  // Hits are expected in the order the folders were created. "b" also occurs in the name of the
  // document added above, which must not appear because it is no folder. The wildcard cases find
  // only the folder that really contains the character; unescaped, "*" would match every name.
  const Case cases[] = {
      {"b", {abc, star}},
      {"\"hi\"", {quoted}},
      {"it's", {quoted}},
      {"*", {star}},
      {"?", {star}},
      {"#", {star}},
      {"%", {pct}},
      {"[draft]", {pct}},
      {"_", {pct}},
      {"[", {pct}},
      {"zzz", {}},
      {"", {abc, quoted, star, pct}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindFoldersContaining(db, c.text), c.hits) << qPrintable(c.text);
  EXPECT_FALSE(FindFoldersContaining(db, "").contains(empty));
}

TEST(FolderSearch, OneHitPerClickThenStartsOver) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t a = AddFolder(db, "Tax 2004");
  const std::int32_t b = AddFolder(db, "Old tax", a);
  const std::int32_t c = AddFolder(db, "TAX", b);
  const std::int32_t other = AddFolder(db, "Other");
  DestinationFolderSearch search;
  search.setText("tax");
  EXPECT_EQ(search.next(db), a);
  EXPECT_EQ(search.next(db), b);
  // The hit list still holds this id from the first call, so the next step must notice that the
  // folder is gone and report the end.
  db.execute("DELETE FROM Folders WHERE ID = ?1", {c});  // gone between clicks
  EXPECT_EQ(search.next(db), std::nullopt);
  EXPECT_TRUE(search.isNewSearch());
  EXPECT_EQ(search.next(db), a);
  // The search stands in the middle of the "tax" hits here; the new text must drop the rest of
  // them.
  search.setText("oth");
  EXPECT_EQ(search.next(db), other);
  EXPECT_EQ(search.next(db), std::nullopt);
}

}  // namespace
}  // namespace folders
