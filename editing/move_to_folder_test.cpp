#include "editing/move_to_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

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

// SQL straight on the file, beside the layer: to make one row unwritable.
void RawSql(const QString& path, const char* sql) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE,
                            nullptr),
            SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
  sqlite3_close(raw);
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
  const QByteArray trigger =
      QString("CREATE TRIGGER stuck BEFORE UPDATE OF Parent ON Folders WHEN old.ID = %1 "
              "BEGIN SELECT RAISE(ABORT, 'row is stuck'); END")
          .arg(rows[2])
          .toUtf8();
  RawSql(path, trigger.constData());
  EXPECT_THROW(MoveItemRowsTo(db, head, to), dao::DaoError);
  for (std::int32_t r : rows) EXPECT_EQ(ParentOf(db, r), from) << r;
  RawSql(path, "DROP TRIGGER stuck");

  // Head and page 2 already moved, pages 3 and 4 left behind.
  folderstest::SetParent(db, rows[0], to);
  folderstest::SetParent(db, rows[1], to);
  ItemMove move = MoveItemRowsTo(db, head, to);
  EXPECT_EQ(move.outcome, MoveOutcome::Moved);
  for (std::int32_t r : rows) EXPECT_EQ(ParentOf(db, r), to) << r;
  EXPECT_EQ(MoveItemRowsTo(db, head, to).outcome, MoveOutcome::AlreadyThere);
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
