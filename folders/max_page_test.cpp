/*
 * Checks the single and the batched page look-up against one table of expected counts, so that the
 * two cannot drift apart, and then both against a database that was never opened.
 */
#include "folders/max_page.h"

#include <gtest/gtest.h>

#include "folders/folders_test_util.h"

namespace editing {
namespace {

TEST(MaxPage, HighestFollowUpPage) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t pic = folderstest::Add(db, {"pic"});
  const std::int32_t lone = folderstest::Add(db, {"lone", 0, false, "MP[lone]"});
  const std::int32_t head = folderstest::Add(db, {"head", 0, false, "MP[head]"});
  // The highest page is neither the first nor the last one added, so 5 has to come from a real
  // maximum.
  for (int page : {2, 5, 3}) folderstest::Add(db, {"p", 0, false, "MC" + QString::number(head), "20040105", page});
  const std::int32_t other = folderstest::Add(db, {"other", 0, false, "MP[o]"});
  folderstest::Add(db, {"p", 0, false, "mc" + QString::number(other), "20040105", 7});
  struct Case {
    std::int32_t id;
    std::int32_t pages;
  };
  const Case cases[] = {{pic, 1}, {lone, 1}, {head, 5}, {other, 7}, {999, 1}};
  QList<std::int32_t> ids;
  for (const Case& c : cases) {
    EXPECT_EQ(GetMaxPage(db, c.id), c.pages) << c.id;
    ids.append(c.id);
  }
  // Many heads at once give the same numbers.
  for (int i = 0; i < 12000; ++i) ids.append(100000 + i);
  // With the five cases the list holds 12005 ids, split into 5000, 5000 and 2005, so 111999 is
  // answered by the third query.
  const QHash<std::int32_t, std::int32_t> all = GetMaxPages(db, ids);
  EXPECT_EQ(all.size(), ids.size());
  for (const Case& c : cases) EXPECT_EQ(all.value(c.id), c.pages) << c.id;
  EXPECT_EQ(all.value(111999), 1);
  dao::Database none;
  EXPECT_EQ(GetMaxPage(none, head), 1);
  EXPECT_EQ(GetMaxPages(none, {head}).value(head), 1);
}

}  // namespace
}  // namespace editing
