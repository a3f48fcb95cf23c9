#include "editing/move_to_folder.h"

#include <gtest/gtest.h>

#include "editing/raw_sql_for_tests.h"
#include "folders/folders_test_util.h"
#include "foundations/test_colour_log.h"

namespace editing {
namespace {

using folderstest::AddFolder;
using folderstest::ValueOf;

std::int32_t ParentOf(dao::Database& db, std::int32_t id) {
  const QVariant p = ValueOf(db, id, "Parent");
  return p.isNull() ? 0 : p.toInt();
}

TEST(MoveToFolder, DocumentWithItsPages) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t from = AddFolder(db, "From");
  const std::int32_t to = AddFolder(db, "To");
  const std::int32_t head = folderstest::Add(db, {"multi", from, false, "MP[m]"});
  QList<std::int32_t> pages;
  for (int p = 2; p <= 5; ++p)
    pages.append(folderstest::Add(db, {"p", from, false, "MC" + QString::number(head), "20040105", p}));
  const std::int32_t top = folderstest::Add(db, {"at top"});
  ColourLog log;
  ItemMove move = MoveItemRowsTo(db, head, to);
  EXPECT_EQ(move.outcome, MoveOutcome::Moved);
  EXPECT_TRUE(log.has(QString("Move [%1] to [%2]").arg(head).arg(to), LOG_INFO));
  EXPECT_EQ(ParentOf(db, head), to);
  for (std::int32_t p : pages) EXPECT_EQ(ParentOf(db, p), to);

  EXPECT_EQ(MoveItemRowsTo(db, top, 0).outcome, MoveOutcome::AlreadyThere);
  EXPECT_EQ(MoveItemRowsTo(db, head, to).outcome, MoveOutcome::AlreadyThere);
  EXPECT_EQ(MoveItemRowsTo(db, head, 0).outcome, MoveOutcome::Moved);
  EXPECT_TRUE(ValueOf(db, pages.last(), "Parent").isNull());
}

// A write failing on page 3 of 4 leaves the whole document where it was;
// a document split by an earlier fault is made whole by moving it again.
TEST(MoveToFolder, DocumentMovesWholeOrNotAtAll) {
  const QString path = folderstest::MakeArchivePath();
  dao::Database db = folderstest::OpenArchive(path);
  const std::int32_t from = AddFolder(db, "From");
  const std::int32_t to = AddFolder(db, "To");
  const std::int32_t head = folderstest::Add(db, {"multi", from, false, "MP[m]"});
  QList<std::int32_t> rows{head};
  for (int p = 2; p <= 4; ++p)
    rows.append(folderstest::Add(db, {"p", from, false, "MC" + QString::number(head), "20040105", p}));
  editingtest::MakeStuck(path, rows[2]);
  EXPECT_THROW(MoveItemRowsTo(db, head, to), dao::DaoError);
  for (std::int32_t r : rows) EXPECT_EQ(ParentOf(db, r), from) << r;
  editingtest::RawSql(path, "DROP TRIGGER stuck");

  // Head and page 2 already moved, pages 3 and 4 left behind: the head is
  // there, so the item stays listed, and the stray pages are gathered in.
  folderstest::SetParent(db, rows[0], to);
  folderstest::SetParent(db, rows[1], to);
  ItemMove move = MoveItemRowsTo(db, head, to);
  EXPECT_EQ(move.outcome, MoveOutcome::AlreadyThere);
  for (std::int32_t r : rows) EXPECT_EQ(ParentOf(db, r), to) << r;
  EXPECT_EQ(MoveItemRowsTo(db, head, to).outcome, MoveOutcome::AlreadyThere);
}

// The pages read once for a whole move are the ones a single move finds.
TEST(MoveToFolder, PagesReadOnceMatchTheLookUp) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t to = AddFolder(db, "To");
  const std::int32_t a = folderstest::Add(db, {"a", 0, false, "MP[a]"});
  const std::int32_t b = folderstest::Add(db, {"b", 0, false, "MP[b]"});
  const std::int32_t single = folderstest::Add(db, {"single"});
  QList<std::int32_t> pagesA, pagesB;
  for (int p = 2; p <= 4; ++p) {
    pagesA.append(folderstest::Add(db, {"pa", 0, false, "MC" + QString::number(a), "20040105", p}));
    pagesB.append(folderstest::Add(db, {"pb", 0, false, "MC" + QString::number(b), "20040105", p}));
  }
  const FollowUpPages pages = FollowUpPages::Load(db);
  EXPECT_EQ(pages.of(a), pagesA);
  EXPECT_EQ(pages.of(b), pagesB);
  EXPECT_TRUE(pages.of(single).isEmpty());
  EXPECT_EQ(MoveItemRowsTo(db, a, to, &pages).outcome, MoveOutcome::Moved);
  for (std::int32_t r : pagesA) EXPECT_EQ(ParentOf(db, r), to);
  for (std::int32_t r : pagesB) EXPECT_EQ(ParentOf(db, r), 0);  // another document's pages stay
  EXPECT_EQ(MoveItemRowsTo(db, single, to, &pages).outcome, MoveOutcome::Moved);
  EXPECT_EQ(ParentOf(db, single), to);
}

// A destination deleted meanwhile, or one that is a document: nothing
// moves and the move fails; an item whose row is gone writes nothing.
TEST(MoveToFolder, AVanishedDestinationMovesNothing) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t gone = AddFolder(db, "Gone");
  const std::int32_t folder = AddFolder(db, "Folder");
  const std::int32_t head = folderstest::Add(db, {"multi", 0, false, "MP[m]"});
  const std::int32_t page = folderstest::Add(db, {"p", 0, false, "MC" + QString::number(head), "20040105", 2});
  db.execute("DELETE FROM Folders WHERE ID = ?1", {gone});
  for (std::int32_t dest : {gone, head, 99999}) {
    EXPECT_THROW(MoveItemRowsTo(db, head, dest), dao::DaoError) << dest;
    EXPECT_THROW(MoveFolderRowTo(db, folder, dest), dao::DaoError) << dest;
    EXPECT_EQ(ParentOf(db, head), 0);
    EXPECT_EQ(ParentOf(db, page), 0);
    EXPECT_EQ(ParentOf(db, folder), 0);
  }
  const qint64 before = db.openRecordset("SELECT COUNT(*) AS N FROM Folders").value("N").toLongLong();
  EXPECT_EQ(MoveItemRowsTo(db, gone, folder).outcome, MoveOutcome::Gone);
  EXPECT_EQ(MoveFolderRowTo(db, gone, 0), MoveOutcome::Gone);
  EXPECT_EQ(db.openRecordset("SELECT COUNT(*) AS N FROM Folders").value("N").toLongLong(), before);
}

TEST(MoveToFolder, FoldersAndSubfolders) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t a = AddFolder(db, "A");
  const std::int32_t b = AddFolder(db, "B", a);
  const std::int32_t c = AddFolder(db, "C");
  for (std::int32_t dest : {a, b}) {
    ColourLog log;
    EXPECT_EQ(MoveFolderRowTo(db, a, dest), MoveOutcome::Refused);
    EXPECT_TRUE(log.has("Cannot move subfolder!", LOG_ERROR));
    EXPECT_TRUE(ValueOf(db, a, "Parent").isNull());
  }
  EXPECT_EQ(MoveFolderRowTo(db, a, c), MoveOutcome::Moved);
  EXPECT_EQ(ParentOf(db, a), c);
  // A folder among search hits moves as an item and is reported.
  ItemMove move = MoveItemRowsTo(db, b, c);
  EXPECT_EQ(move.movedFolders, QList<std::int32_t>{b});
  EXPECT_EQ(MoveItemRowsTo(db, c, b).outcome, MoveOutcome::Refused);
  EXPECT_EQ(MoveFolderRowTo(db, a, 0), MoveOutcome::Moved);
  EXPECT_TRUE(ValueOf(db, a, "Parent").isNull());

  folderstest::SetParent(db, b, c);
  folderstest::SetParent(db, c, b);  // a damaged loop: the check ends
  EXPECT_EQ(MoveFolderRowTo(db, c, b), MoveOutcome::Refused);
  EXPECT_EQ(MoveFolderRowTo(db, a, b), MoveOutcome::Moved);
}

// A move of many items checks its destination once; each item then moves
// exactly as when moved on its own: the same outcomes, log lines and rows.
TEST(MoveToFolder, ADestinationCheckedOnceMovesAsEachItemAlone) {
  struct Archive {
    dao::Database db;
    QList<std::int32_t> items;   // in the order they are moved
    QList<std::int32_t> rows;    // every row
    std::int32_t to = 0, a = 0, b = 0;
  };
  auto build = [] {
    Archive x;
    x.db = folderstest::OpenArchive(folderstest::MakeArchivePath());
    dao::Database& db = x.db;
    const std::int32_t from = AddFolder(db, "From");
    x.to = AddFolder(db, "To");
    x.a = AddFolder(db, "A");
    x.b = AddFolder(db, "B", x.a);
    const std::int32_t f = AddFolder(db, "F", from);
    const std::int32_t multi = folderstest::Add(db, {"multi", from, false, "MP[m]"});
    QList<std::int32_t> pages;
    for (int p = 2; p <= 4; ++p)
      pages << folderstest::Add(db, {"p", from, false, "MC" + QString::number(multi), "20040105", p});
    folderstest::SetParent(db, pages[1], x.a);  // a stray page, gathered in
    const std::int32_t there = folderstest::Add(db, {"there", x.to, false, "MP[t]"});
    const std::int32_t thereStray =
        folderstest::Add(db, {"p", from, false, "MC" + QString::number(there), "20040105", 2});
    const std::int32_t single = folderstest::Add(db, {"single", from});
    const std::int32_t top = folderstest::Add(db, {"top"});
    const std::int32_t zero = folderstest::Add(db, {"zero", from});
    db.execute("UPDATE Folders SET Parent = 0 WHERE ID = ?1", {zero});  // 0 counts as the top level
    // Look-alikes of follow-up pages that a look-up of "MC" + id does not find.
    const std::int32_t alike1 = folderstest::Add(db, {"mc", from, false, "mc" + QString::number(single)});
    const std::int32_t alike2 = folderstest::Add(db, {"MC0", from, false, "MC0" + QString::number(single)});
    const std::int32_t gone = folderstest::Add(db, {"gone", from});
    db.execute("DELETE FROM Folders WHERE ID = ?1", {gone});
    x.items = {multi, there, single, top, zero, f, x.a, gone};
    x.rows = {from, x.to, x.a, x.b, f, multi, there, thereStray, single, top, zero, alike1, alike2};
    x.rows << pages;
    return x;
  };
  for (const char* where : {"To", "the top level", "B, below A"}) {
    SCOPED_TRACE(where);
    Archive alone = build();
    Archive once = build();
    const auto dest = [&](const Archive& x) { return QString(where) == "To" ? x.to : QString(where) == "B, below A" ? x.b : 0; };
    QStringList aloneSays, onceSays;
    {
      ColourLog log;
      for (std::int32_t item : alone.items) {
        const ItemMove m = MoveItemRowsTo(alone.db, item, dest(alone));
        aloneSays << QString("%1 %2 %3").arg(item).arg(int(m.outcome)).arg(m.movedFolders.size());
      }
      for (const auto& line : log.lines()) aloneSays << QString("%1 %2").arg(line.first).arg(line.second);
    }
    {
      ColourLog log;
      once.db.beginTrans();
      const MoveDestination d = MoveDestination::Check(once.db, dest(once));
      for (std::int32_t item : once.items) {
        const ItemMove m = MoveItemRowsTo(once.db, item, d);
        onceSays << QString("%1 %2 %3").arg(item).arg(int(m.outcome)).arg(m.movedFolders.size());
      }
      once.db.commitTrans();
      for (const auto& line : log.lines()) onceSays << QString("%1 %2").arg(line.first).arg(line.second);
    }
    EXPECT_EQ(onceSays.join("\n").toStdString(), aloneSays.join("\n").toStdString());
    for (std::int32_t row : alone.rows)
      EXPECT_EQ(ValueOf(once.db, row, "Parent").toString().toStdString(),
                ValueOf(alone.db, row, "Parent").toString().toStdString())
          << row;
  }
}

TEST(MoveToFolder, ReadOnlyThrows) {
  const QString path = folderstest::MakeArchivePath();
  std::int32_t a = 0, doc = 0;
  {
    dao::Database db = folderstest::OpenArchive(path);
    a = AddFolder(db, "A");
    doc = folderstest::Add(db, {"doc"});
  }
  dao::Database ro = folderstest::OpenArchive(path, true);
  EXPECT_THROW(MoveItemRowsTo(ro, doc, a), dao::DaoError);
  EXPECT_THROW(MoveFolderRowTo(ro, a, 0), dao::DaoError);
  EXPECT_TRUE(ValueOf(ro, doc, "Parent").isNull());
}

}  // namespace
}  // namespace editing
