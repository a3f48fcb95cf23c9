// The reader's OPENVPATH on a real archive and the real folder part: an
// existing folder opens, anything else is 15 and makes nothing.
#include "reader/ecf_open_existing_path.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>

#include "commandserver/ecf_results.h"
#include "folders/folders_test_util.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "platform/dao/recordset.h"

namespace {

using folderstest::AddFolder;

// Counts the table's rows directly, so a folder made by mistake shows up whatever the tree or list
// displays.
int rowCount(dao::Database& db) {
  dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT COUNT(*) AS n FROM Folders"));
  return rs.value(QStringLiteral("n")).toInt();
}

TEST(ReaderOpenVirtualPath, OpensExistingFoldersOnlyAndMakesNothing) {
  QString path = folderstest::MakeArchivePath();
  dao::Database db = folderstest::OpenArchive(path);
  const std::int32_t a = AddFolder(db, "A"), a1 = AddFolder(db, "A1", a);
  folderstest::Add(db, folderstest::Row("a document", a));
  QWidget client;
  folders::MainFolders part{&client};
  // The call under test gets its database through this hook and throws when the hook is empty.
  part.hooks.database = [&db] { return &db; };
  part.hooks.loadPicture = [](std::int32_t) {};
  part.hooks.setState = [] {};
  part.hooks.setStatusText = [](int, const QString&) {};
  client.resize(320, 640);
  client.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&client));
  part.FoldersLoad(0, 0, true, false);
  // Taken once the archive is filled; the check at the end shows that no case, failed or not,
  // added a row.
  const int rows = rowCount(db);

  // Put in id before each call: a missing name must leave 77 there, while the top level must
  // replace it with 0.
  constexpr std::int32_t kBefore = 77;
  struct Case {
    const char* path;
    std::int16_t result;
    std::int32_t id;      // the server's folder afterwards
    std::int32_t opened;  // the list's folder afterwards
  } cases[] = {
      {"\\A\\A1\\", ECF::ECF_OK, a1, a1},
      {"a\\a1", ECF::ECF_OK, a1, a1},
      {"\\A\\Missing\\", ECF::ECF_ERR_FOLDER, kBefore, 0},
      {"\\Missing\\A1", ECF::ECF_ERR_FOLDER, kBefore, 0},
      {"\\A\\a document", ECF::ECF_ERR_FOLDER, kBefore, 0},  // a document is no folder
      {"\\", ECF::ECF_ERR_FOLDER, 0, 0},
      {"", ECF::ECF_ERR_FOLDER, 0, 0},
      {"\\A", ECF::ECF_OK, a, a},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Back to the top level first, so an opened value of 0 cannot be confused with a folder left
    // over from the case before.
    part.FoldersLoad(0, 0, true, false);
    std::int32_t id = kBefore;
    EXPECT_EQ(reader::OpenExistingVirtualPath(part, c.path, id), c.result);
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(part.GetParent(), c.opened);
    if (c.result == ECF::ECF_OK) {
      QTreeWidgetItem* node = folders::GetNode(part.tvFolders, c.id);
      ASSERT_NE(node, nullptr);
      // A node can be seen only when each of its ancestors is expanded; the node itself may stay
      // closed, so the walk begins at its parent.
      for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) EXPECT_TRUE(p->isExpanded());
    }
  }
  EXPECT_EQ(rowCount(db), rows);
}

}  // namespace
