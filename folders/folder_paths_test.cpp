/*
 * Tests path splitting, lookup and creation of folders, and the walks up and down the tree. Most
 * tests build a small archive and compare ids, stored fields and log lines, while OrderSubFolders
 * also runs on hand-made rows without a database. Damaged trees are made by pointing a Parent back
 * into the folder's own branch once the folders exist, which shows that the walks end.
 */
#include "folders/folder_paths.h"

#include <gtest/gtest.h>

#include "folders/folders_test_util.h"
#include "foundations/test_colour_log.h"

namespace folders {
namespace {

using folderstest::AddFolder;

// Fixed, so that the stored Date can be compared with "20261212".
const QDate kToday(2026, 12, 12);

TEST(FolderPaths, Splitting) {
  // Ten characters over the limit, so its case below shows the cut to 50.
  const QString longName(60, QChar('x'));
  struct Case {
    QString path;
    QStringList names;
    bool blue;
  };
  const Case cases[] = {
      {"\\A\\B\\", {"A", "B"}, false},
      {"A\\B", {"A", "B"}, false},
      {"\\A\\\\B\\", {"A", "B"}, false},
      {"\\" + longName, {longName.left(50)}, false},
      {"\\", {}, true},
      {"", {}, false},
  };
  for (const Case& c : cases) {
    ColourLog log;
    EXPECT_EQ(SplitVirtualPath(c.path), c.names) << qPrintable(c.path);
    EXPECT_EQ(log.has("Argument check returns equal paths: possible error.", LOG_NOTICE), c.blue);
    // Counting the lines as well makes a silent case fail on any log line, not just on the notice.
    EXPECT_EQ(log.lines().size(), c.blue ? 1 : 0);
  }
}

TEST(FolderPaths, ResolveAndOpen) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t a = AddFolder(db, "A");
  const std::int32_t b = AddFolder(db, "B", a);
  // The apostrophe would end a quoted SQL string; the lookup passes names as bound values, so it
  // must be found as it stands.
  const std::int32_t q = AddFolder(db, "it's", b);
  const QString longName = QString(50, QChar('n'));
  const std::int32_t l = AddFolder(db, longName, a);
  AddFolder(db, "B");  // the same name at the top level
  folderstest::Add(db, {"A doc", a});
  // The outer "\" and the letter case make no difference, and the B at the top level must not be
  // taken for the one in A.
  for (const char* p : {"\\A\\B\\", "A\\B", "a\\b"}) EXPECT_EQ(VirtualPathId(db, p), b) << p;
  EXPECT_EQ(VirtualPathId(db, "\\A\\B\\it's"), q);
  // The path's name has 54 characters and is cut to the 50 that were stored.
  EXPECT_EQ(VirtualPathId(db, "A\\" + longName + "tail"), l);
  EXPECT_EQ(VirtualPathId(db, ""), 0);
  // The walk gives up at X and does not go on to B, although a B exists at the top level.
  EXPECT_EQ(VirtualPathId(db, "\\X\\B"), -1);
  EXPECT_EQ(VirtualPathId(db, "\\A\\A doc"), -1);  // documents are no folders
  int pumps = 0;
  VirtualPathId(db, "\\A\\B", [&] { ++pumps; });
  EXPECT_EQ(pumps, 2);

  ColourLog log;
  const OpenedPath made = OpenVirtualPathRows(db, "\\New\\Deeper\\Deepest\\", {}, kToday);
  // Making folders by path writes no log line, unlike CreateFolderRow.
  EXPECT_TRUE(log.lines().isEmpty());
  ASSERT_EQ(made.created.size(), 3);
  EXPECT_TRUE(made.found.isEmpty());
  EXPECT_EQ(made.id, made.created.last());
  EXPECT_TRUE(folderstest::ValueOf(db, made.created.at(0), "Parent").isNull());
  EXPECT_EQ(folderstest::ValueOf(db, made.created.at(2), "Parent").toInt(), made.created.at(1));
  EXPECT_EQ(folderstest::ValueOf(db, made.created.at(2), "Date").toString(), "20261212");
  EXPECT_TRUE(folderstest::ValueOf(db, made.created.at(2), "IsFolder").toBool());
  const OpenedPath again = OpenVirtualPathRows(db, "new\\deeper\\deepest", {}, kToday);
  EXPECT_EQ(again.id, made.id);
  EXPECT_TRUE(again.created.isEmpty());
  // The second call finds all three folders despite the lower case; found equals the earlier
  // created because both follow the path's order.
  EXPECT_EQ(again.found, made.created);
  const OpenedPath partly = OpenVirtualPathRows(db, "\\A\\B\\C", {}, kToday);
  // A and B exist, so only C is made, under B.
  EXPECT_EQ(partly.found, (QList<std::int32_t>{a, b}));
  EXPECT_EQ(folderstest::ValueOf(db, partly.id, "Parent").toInt(), b);
  EXPECT_EQ(OpenVirtualPathRows(db, "\\", {}, kToday).id, 0);
}

TEST(FolderPaths, ReadOnlyOpenCreatesNothing) {
  const QString path = folderstest::MakeArchivePath();
  dao::Database ro = folderstest::OpenArchive(path, true);
  // A missing folder has to be written, which the read-only archive refuses by throwing; the plain
  // lookup below only reads and still answers -1.
  EXPECT_THROW(OpenVirtualPathRows(ro, "\\Missing"), dao::DaoError);
  EXPECT_EQ(VirtualPathId(ro, "\\Missing"), -1);
}

TEST(FolderPaths, CreateFolder) {
  const QString path = folderstest::MakeArchivePath();
  dao::Database db = folderstest::OpenArchive(path);
  const std::int32_t a = AddFolder(db, "A");
  // Far longer than a name may be, to show that Notes are stored whole while the name is cut.
  const QString notes(300, QChar('n'));
  ColourLog log;
  std::int32_t parent = -1;
  const std::int32_t top = DBCreateFolder(db, parent, 0, QString(70, QChar('x')), notes, kToday);
  // The -1 was replaced by currentFolder, here 0, so the row's Parent is Null.
  EXPECT_EQ(parent, 0);
  ASSERT_GT(top, 0);
  EXPECT_TRUE(folderstest::ValueOf(db, top, "Parent").isNull());
  EXPECT_EQ(folderstest::ValueOf(db, top, "Name").toString(), QString(50, QChar('x')));
  EXPECT_EQ(folderstest::ValueOf(db, top, "Notes").toString(), notes);
  EXPECT_EQ(folderstest::ValueOf(db, top, "Date").toString(), "20261212");
  EXPECT_TRUE(log.has("Create/Update folder", LOG_INFO));
  EXPECT_TRUE(log.has(QString("Folder [%1] created.").arg(top), LOG_INFO));

  parent = -1;
  const std::int32_t under = DBCreateFolder(db, parent, a, "Sub", "", kToday);
  EXPECT_EQ(parent, a);
  EXPECT_EQ(folderstest::ValueOf(db, under, "Parent").toInt(), a);
  parent = a;
  // With a parent given, currentFolder plays no part.
  EXPECT_GT(DBCreateFolder(db, parent, 0, "Sub2", "n", kToday), under);

  // A row that cannot be stored gives 0 and no "created" line.
  dao::Database ro = folderstest::OpenArchive(path, true);
  ColourLog failed;
  parent = 0;
  EXPECT_EQ(DBCreateFolder(ro, parent, 0, "Never", "", kToday), 0);
  // The two lines are the opening "Create/Update folder" and the red error after it.
  ASSERT_EQ(failed.lines().size(), 2);
  EXPECT_EQ(failed.lines().at(1).second, LOG_ERROR);
  // Update itself failing (an empty Date is refused) gives 0 too.
  ColourLog refused;
  // Counted beforehand, so that the last check can show the refused row left nothing in the table.
  const int before = int(db.openRecordset("SELECT COUNT(*) AS N FROM Folders").value("N").toInt());
  EXPECT_EQ(DBCreateFolder(db, parent, 0, "Undated", "", QDate()), 0);
  EXPECT_EQ(refused.lines().size(), 2);
  EXPECT_FALSE(refused.lines().at(1).first.contains("created"));
  EXPECT_EQ(db.openRecordset("SELECT COUNT(*) AS N FROM Folders").value("N").toInt(), before);
}

TEST(FolderPaths, AncestorsAndSubfolders) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t a = AddFolder(db, "A");
  const std::int32_t b = AddFolder(db, "B", a);
  const std::int32_t c = AddFolder(db, "C", a);
  const std::int32_t b1 = AddFolder(db, "B1", b);
  const std::int32_t c1 = AddFolder(db, "C1", c);
  const std::int32_t b11 = AddFolder(db, "B11", b1);
  folderstest::Add(db, {"doc", b});
  EXPECT_TRUE(TreeIDIsParent(db, b, b));
  EXPECT_TRUE(TreeIDIsParent(db, a, b11));
  EXPECT_FALSE(TreeIDIsParent(db, b, c));
  EXPECT_FALSE(TreeIDIsParent(db, 0, b));
  EXPECT_TRUE(TreeIDIsParent(db, 0, 0));
  // B and C come first as direct subfolders, then B's whole block, B1 and B11, and only then C1.
  // The document in B is left out.
  EXPECT_EQ(SubFolders(db, a), (QList<std::int32_t>{0, b, c, b1, b11, c1}));
  EXPECT_EQ(SubFolders(db, b11), QList<std::int32_t>{0});
  // The leading 0 and the six folders.
  EXPECT_EQ(SubFolders(db, 0).size(), 7);

  folderstest::SetParent(db, a, b11);  // a loop A > B > B1 > B11 > A
  // From A the chain now runs B11, B1, B and stops on meeting A again, so B1 counts as an ancestor
  // while C, off the loop, does not.
  EXPECT_TRUE(TreeIDIsParent(db, b1, a));
  EXPECT_FALSE(TreeIDIsParent(db, c, a));
  // The loop adds a row for A itself, which is dropped because the start counts as seen; the list
  // stays as it was.
  EXPECT_EQ(SubFolders(db, a), (QList<std::int32_t>{0, b, c, b1, b11, c1}));
}

TEST(FolderPaths, SubfolderOrderFromTheWalksRows) {
  struct Case {
    const char* what;
    std::int32_t id;
    QList<FolderLink> rows;
    QList<std::int32_t> ids;
  };
  // In the third case the rows list 3 before 2 under folder 1, so 3's child 5 also comes before
  // 2's child 4. In the sixth, 8 and 9 point at each other and are never reached from 1.
  const Case cases[] = {
      {"no rows", 1, {}, {0}},
      {"each block after its parent's, depth first", 1,
       {{2, 1}, {3, 1}, {4, 2}, {5, 3}, {6, 4}}, {0, 2, 3, 4, 6, 5}},
      {"each parent keeps the order of its rows", 1, {{3, 1}, {5, 3}, {2, 1}, {4, 2}},
       {0, 3, 2, 5, 4}},
      {"a loop back to the folder ends there", 1, {{2, 1}, {3, 2}, {1, 3}}, {0, 2, 3}},
      {"a row given twice counts once", 1, {{2, 1}, {2, 1}, {3, 2}}, {0, 2, 3}},
      {"rows below other folders are left out", 1, {{2, 1}, {8, 9}, {9, 8}}, {0, 2}},
      {"the top level", 0, {{2, 0}, {3, 2}, {4, 0}}, {0, 2, 4, 3}},
  };
  for (const Case& c : cases) {
    int pumped = 0;
    EXPECT_EQ(OrderSubFolders(c.id, c.rows, [&] { ++pumped; }), c.ids) << c.what;
    // The pump runs for each folder id but not for the leading 0.
    EXPECT_EQ(pumped, c.ids.size() - 1) << c.what;
  }
}

TEST(FolderPaths, SubfoldersOfADamagedTreeInOneWalk) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t a = AddFolder(db, "A");
  const std::int32_t b = AddFolder(db, "B", a);
  folderstest::Add(db, {"doc", a});
  const std::int32_t c = AddFolder(db, "C", b);
  const std::int32_t d = AddFolder(db, "D", c);
  const std::int32_t e = AddFolder(db, "E", a);
  folderstest::Add(db, {"page", d});
  // A loop of two folders hanging from nothing, and A below D: A > B > C > D > A.
  const std::int32_t x = AddFolder(db, "X");
  const std::int32_t y = AddFolder(db, "Y", x);
  folderstest::SetParent(db, x, y);
  folderstest::SetParent(db, a, d);

  int pumped = 0;
  // B and E lie directly in A, then come C and D; D's child A is the start and ends the walk.
  EXPECT_EQ(SubFolders(db, a, [&] { ++pumped; }), (QList<std::int32_t>{0, b, e, c, d}));
  EXPECT_EQ(pumped, 4);
  // From C the walk goes round the loop: D, then A, then A's children B and E. B's child C is the
  // start, so it is not listed.
  EXPECT_EQ(SubFolders(db, c), (QList<std::int32_t>{0, d, a, b, e}));
  EXPECT_EQ(SubFolders(db, x), (QList<std::int32_t>{0, y}));
  // Nothing is left at the top: the walk from there finds no folder and ends.
  EXPECT_EQ(SubFolders(db, 0), QList<std::int32_t>{0});
}

}  // namespace
}  // namespace folders
