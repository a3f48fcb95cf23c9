/*
 * Checks MoveFolderRow by its result code and by the Parent value read back from the table, for
 * allowed moves, refused moves, a damaged parent chain and a read-only archive.
 */
#include "folders/ecf_move_folder.h"

#include <gtest/gtest.h>

#include "folders/folders_test_util.h"

namespace ECF {
namespace {

using folderstest::AddFolder;

TEST(EcfMoveFolder, MovesAndRefuses) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t a = AddFolder(db, "A");
  const std::int32_t b = AddFolder(db, "B", a);
  const std::int32_t c = AddFolder(db, "C", b);
  const std::int32_t d = AddFolder(db, "D");
  // A row in the same table that is no folder; it serves below both as a refused source and as a
  // refused destination.
  const std::int32_t doc = folderstest::Add(db, {"doc", d});
  struct Case {
    std::int32_t id;
    std::int32_t dest;
    int result;
    std::int32_t parentAfter;  // 0: Null
  };
  // The rows run in order on one database, so each starts from what the earlier ones left: B stays
  // under A through the refusals, then moves to D, then to the top. 0 and 15 are the done and
  // refused codes.
  const Case cases[] = {
      {b, a, 0, a},      // there already
      {a, c, 15, 0},     // into its own subtree
      {a, a, 15, 0},     // onto itself
      {doc, a, 15, d},   // no folder
      {999, a, 15, 0},
      {b, doc, 15, a},   // under a document
      {b, d, 0, d},
      {b, 0, 0, 0},
      {c, 0, 0, 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(MoveFolderRow(db, k.id, k.dest), k.result) << k.id << " to " << k.dest;
    // There is no row 999 whose Parent could be read.
    if (k.id == 999) continue;
    const QVariant p = folderstest::ValueOf(db, k.id, "Parent");
    EXPECT_EQ(p.isNull() ? 0 : p.toInt(), k.parentAfter) << k.id << " to " << k.dest;
  }
}

TEST(EcfMoveFolder, RefusesALoopingDestination) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t a = AddFolder(db, "A");
  const std::int32_t x = AddFolder(db, "X");
  const std::int32_t y = AddFolder(db, "Y", x);
  folderstest::SetParent(db, x, y);  // X and Y loop
  // Going up from Y leads to X and back to Y without reaching the top, so the move is refused
  // although A is not part of the loop.
  EXPECT_EQ(MoveFolderRow(db, a, y), 15);
  EXPECT_TRUE(folderstest::ValueOf(db, a, "Parent").isNull());
  // Only the destination's chain is examined, not that of the moved folder. Afterwards X hangs
  // under Y and Y under A, so the loop is gone.
  EXPECT_EQ(MoveFolderRow(db, y, a), 0);  // out of the loop is allowed
  EXPECT_EQ(folderstest::ValueOf(db, y, "Parent").toInt(), a);
}

TEST(EcfMoveFolder, ReadOnlyThrowsAndChangesNothing) {
  const QString path = folderstest::MakeArchivePath();
  std::int32_t a = 0, b = 0;
  {
    dao::Database db = folderstest::OpenArchive(path);
    a = AddFolder(db, "A");
    b = AddFolder(db, "B");
  }
  dao::Database ro = folderstest::OpenArchive(path, true);
  // B is not under A yet, so the call cannot end early as already done and needs a write.
  EXPECT_THROW(MoveFolderRow(ro, b, a), dao::DaoError);
  EXPECT_TRUE(folderstest::ValueOf(ro, b, "Parent").isNull());
}

}  // namespace
}  // namespace ECF
