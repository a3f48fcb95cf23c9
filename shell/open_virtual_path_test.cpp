// Opening a path of folder names on a real archive and the real folder
// part: the folders made, the id handed back, the viewer emptied, the folder
// opened and the node handed back.
#include "shell/open_virtual_path.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>

#include "folders/list_view.h"
#include <memory>
#include <stdexcept>

#include "folders/folder_paths.h"
#include "folders/folders_test_util.h"
#include "folders/main_folders.h"
#include "folders/shown_part_test_util.h"
#include "folders/view_keys.h"
#include "platform/dao/recordset.h"

namespace {

using folderstest::AddFolder;

int rowCount(dao::Database& db) {
  dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT COUNT(*) AS n FROM Folders"));
  return rs.value(QStringLiteral("n")).toInt();
}

// Folders A (A1) and B over the folder part, the root's children loaded.
struct Tree {
  QString path = folderstest::MakeArchivePath();
  dao::Database db = folderstest::OpenArchive(path);
  dao::Database* current = &db;
  QWidget client;
  folders::MainFolders part{&client};
  std::int32_t a = AddFolder(db, "A"), a1 = AddFolder(db, "A1", a);
  std::int32_t b = AddFolder(db, "B");
  QList<std::int32_t> pictures;

  explicit Tree(bool loadRoot = true) {
    part.hooks.database = [this] { return current; };
    part.hooks.loadPicture = [this](std::int32_t id) { pictures << id; };
    part.hooks.setState = [] {};
    part.hooks.setStatusText = [](int, const QString&) {};
    folderstest::ShowPart(client, part);
    if (loadRoot) part.FoldersLoad(0, 0, true, false);
    pictures.clear();
  }
  QTreeWidgetItem* node(std::int32_t id) { return folders::GetNode(part.tvFolders, id); }
  std::int32_t parentRow(std::int32_t id) {
    const QVariant p = folderstest::ValueOf(db, id, "Parent");
    return p.isNull() ? 0 : p.toInt();
  }
};

TEST(OpenVirtualPath, MakesTheMissingFoldersOnceAndOpensTheLast) {
  Tree t;
  int pumps = 0;
  QList<std::int32_t> shownAtWalk;
  QTreeWidgetItem* last = nullptr;
  const std::int32_t id = shell::OpenVirtualPath(t.part, "\\a\\New\\Deeper\\", true, &last, [&] {
    if (pumps++ == 0) shownAtWalk = t.pictures;
  });
  ASSERT_GT(id, t.b);
  EXPECT_EQ(pumps, 3);
  const std::int32_t made = folders::VirtualPathId(t.db, "\\A\\New");
  EXPECT_EQ(t.parentRow(made), t.a);
  EXPECT_EQ(t.parentRow(id), made);
  EXPECT_EQ(folderstest::ValueOf(t.db, id, "IsFolder").toBool(), true);
  // Emptied before the walk, and again as the folder opens.
  EXPECT_EQ(shownAtWalk, (QList<std::int32_t>{0}));
  EXPECT_GE(t.pictures.size(), 2);
  EXPECT_EQ(t.pictures.count(0), t.pictures.size());
  EXPECT_EQ(t.part.GetParent(), id);
  ASSERT_NE(t.node(id), nullptr);
  EXPECT_EQ(t.part.tvFolders->currentItem(), t.node(id));
  EXPECT_TRUE(t.node(id)->isExpanded());
  // A's children were not loaded before: the root is handed back.
  EXPECT_EQ(last, t.node(0));

  // Once made, the same path makes nothing and names the same folder.
  const int rows = rowCount(t.db);
  EXPECT_EQ(shell::OpenVirtualPath(t.part, "A\\NEW\\deeper", true), id);
  EXPECT_EQ(rowCount(t.db), rows);
}

TEST(OpenVirtualPath, HandsBackTheDeepestFoundNodeWithItsChildren) {
  enum Want { Root, A, A1 };
  struct Case {
    const char* path;
    bool loadA;  // A's and A1's children loaded in the tree beforehand
    Want want;
  } cases[] = {
      {"\\A\\A1\\X", true, A1}, {"\\A\\A1\\X", false, Root}, {"\\A\\Y", true, A},
      {"\\Z", true, Root},      {"\\", true, Root},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Tree t;
    if (c.loadA) {
      t.part.AddNode(t.a, t.part.tvFolders, true, false);
      t.part.AddNode(t.a1, t.part.tvFolders, true, false);
    }
    const std::int32_t shownBefore = t.part.GetParent();
    QTreeWidgetItem* last = nullptr;
    shell::OpenVirtualPath(t.part, c.path, false, &last);
    EXPECT_EQ(last, t.node(c.want == A1 ? t.a1 : c.want == A ? t.a : 0));
    // Without the reload the list keeps its folder; the viewer was emptied once.
    EXPECT_EQ(t.part.GetParent(), shownBefore);
    EXPECT_EQ(t.pictures, (QList<std::int32_t>{0}));
  }
}

TEST(OpenVirtualPath, TheRootIsMadeWhenTheTreeHasNoneAndNoDatabaseIsAnError) {
  Tree t(false);
  ASSERT_EQ(t.node(0), nullptr);
  QTreeWidgetItem* last = nullptr;
  EXPECT_EQ(shell::OpenVirtualPath(t.part, "\\B", false, &last), t.b);
  ASSERT_NE(t.node(0), nullptr);
  EXPECT_EQ(last, t.node(t.b));  // made with the root's children; it has none

  t.current = nullptr;
  EXPECT_THROW(shell::OpenVirtualPath(t.part, "\\B\\C", true), std::runtime_error);
  EXPECT_EQ(folders::VirtualPathId(t.db, "\\B\\C"), -1);
}

TEST(OpenVirtualPath, AFolderPartGoneDuringTheWalkIsAnErrorNotACrash) {
  auto t = std::make_unique<Tree>();
  folders::MainFolders* part = new folders::MainFolders(&t->client);
  part->hooks = t->part.hooks;
  EXPECT_THROW(shell::OpenVirtualPath(*part, "\\Gone\\Deeper", true, nullptr,
                                      [&] {
                                        delete part;
                                        part = nullptr;
                                      }),
               std::runtime_error);
  EXPECT_EQ(part, nullptr);
}

}  // namespace
