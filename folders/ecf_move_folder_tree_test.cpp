// ECF.MoveFolder on a real archive and the folder part's tree: the five
// repairs by which nodes exist and can be seen, and what is selected or
// opened afterwards.
#include "folders/ecf_move_folder_tree.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "folders/ecf_move_folder.h"
#include "folders/folders_test_util.h"
#include "folders/main_folders.h"
#include "folders/shown_part_test_util.h"
#include "folders/view_keys.h"
#include "foundations/log_writer.h"
#include "foundations/test_log.h"

namespace {

using folderstest::AddFolder;

// Folders A (A1), B (B1 (B11)) and C (C1), the folder part over them with
// the root's children loaded and the root on show.
struct Tree {
  QString path = folderstest::MakeArchivePath();
  dao::Database db = folderstest::OpenArchive(path);
  QWidget client;
  folders::MainFolders part{&client};
  std::int32_t a = AddFolder(db, "A"), a1 = AddFolder(db, "A1", a);
  std::int32_t b = AddFolder(db, "B"), b1 = AddFolder(db, "B1", b), b11 = AddFolder(db, "B11", b1);
  std::int32_t c = AddFolder(db, "C"), c1 = AddFolder(db, "C1", c);

  Tree() {
    part.hooks.database = [this] { return &db; };
    part.hooks.loadPicture = [](std::int32_t) {};
    part.hooks.setState = [] {};
    part.hooks.setStatusText = [](int, const QString&) {};
    folderstest::ShowPart(client, part);
    part.FoldersLoad(0, 0, true, false);
    expand(0);
  }
  QTreeWidgetItem* node(std::int32_t id) { return folders::GetNode(part.tvFolders, id); }
  // Loads the folder's children and opens its node, as the user's expand would.
  void expand(std::int32_t id) {
    part.AddNode(id, part.tvFolders, true, false);
    node(id)->setExpanded(true);
  }
  QStringList childTexts(std::int32_t id) {
    QStringList out;
    QTreeWidgetItem* n = node(id);
    for (int i = 0; n && i < n->childCount(); ++i) out << n->child(i)->text(0);
    return out;
  }
  std::int32_t parentRow(std::int32_t id) {
    const QVariant p = folderstest::ValueOf(db, id, "Parent");
    return p.isNull() ? 0 : p.toInt();
  }
  int nodeCount() {
    int n = 0;
    for (QTreeWidgetItemIterator it(part.tvFolders); *it; ++it) ++n;
    return n;
  }
};

TEST(FirstVisibleParentNode, TheNodeOrItsNearestAncestorThatCanBeSeen) {
  Tree t;
  t.expand(t.b);
  t.expand(t.b1);
  EXPECT_EQ(ECF::FirstVisibleParentNode(nullptr), nullptr);
  EXPECT_EQ(ECF::FirstVisibleParentNode(t.node(t.b11)), t.node(t.b11));
  t.part.CollapseNode(t.node(t.b));
  EXPECT_EQ(ECF::FirstVisibleParentNode(t.node(t.b11)), t.node(t.b));
  EXPECT_EQ(ECF::FirstVisibleParentNode(t.node(t.b1)), t.node(t.b));
  t.part.CollapseNode(t.node(0));
  EXPECT_EQ(ECF::FirstVisibleParentNode(t.node(t.b11)), t.node(0));
}

TEST(EcfMoveFolderTree, NoSourceNodeUnderADestinationOnShowIsAddedThere) {
  Tree t;
  t.expand(t.a);
  ASSERT_EQ(t.node(t.b1), nullptr);  // B's children were never loaded
  EXPECT_EQ(ECF::MoveFolder(t.part, t.b1, t.a, false), 0);
  EXPECT_EQ(t.parentRow(t.b1), t.a);
  ASSERT_NE(t.node(t.b1), nullptr);
  EXPECT_EQ(t.childTexts(t.a), (QStringList{"A1", "B1"}));
  EXPECT_TRUE(t.node(t.a)->isExpanded());
}

TEST(EcfMoveFolderTree, NoSourceNodeUnderAHiddenDestinationReloadsItCollapsed) {
  Tree t;
  t.expand(t.a);
  t.expand(t.a1);
  t.part.CollapseNode(t.node(t.a));  // A1 exists but cannot be seen
  EXPECT_EQ(ECF::MoveFolder(t.part, t.b1, t.a1, false), 0);
  ASSERT_NE(t.node(t.b1), nullptr);
  EXPECT_EQ(t.node(t.b1)->parent(), t.node(t.a1));
  EXPECT_FALSE(t.node(t.a1)->isExpanded());
}

TEST(EcfMoveFolderTree, NeitherNodeLeavesTheTreeAsItIs) {
  Tree t;
  const int before = t.nodeCount();
  EXPECT_EQ(ECF::MoveFolder(t.part, t.b11, t.c1, false), 0);
  EXPECT_EQ(t.parentRow(t.b11), t.c1);
  EXPECT_EQ(t.nodeCount(), before);
  EXPECT_EQ(t.node(t.b11), nullptr);
  EXPECT_EQ(t.node(t.c1), nullptr);
}

TEST(EcfMoveFolderTree, ASourceNodeWithoutADestinationNodeLeavesTheTree) {
  Tree t;
  TestLog log;
  t.expand(t.b);
  t.expand(t.b1);
  t.part.CollapseNode(t.node(t.b1));  // B11 hidden below B1
  ASSERT_EQ(t.node(t.c1), nullptr);
  EXPECT_EQ(ECF::MoveFolder(t.part, t.b11, t.c1, false), 0);
  EXPECT_EQ(t.parentRow(t.b11), t.c1);
  EXPECT_EQ(t.node(t.b11), nullptr);
  EXPECT_FALSE(t.node(t.b1)->isExpanded());
  // The line is left open: the next one continues it.
  User::WriteLog(QStringLiteral("|next"), true, LOG_INFO);
  EXPECT_TRUE(log.text().contains("First visible parent of source = B1|next\r\n"))
      << log.text().toStdString();
}

TEST(EcfMoveFolderTree, BothNodesOnShowMoveTheNodeWithItsBranchAmongTheLoadedChildren) {
  Tree t;
  t.expand(t.a);
  t.expand(t.a1);
  QTreeWidgetItem* moved = t.node(t.a1);
  // C's children were never loaded: only a placeholder below it.
  ASSERT_EQ(t.node(t.c1), nullptr);
  EXPECT_EQ(ECF::MoveFolder(t.part, t.a1, t.c, false), 0);
  EXPECT_EQ(t.node(t.a1), moved);
  EXPECT_EQ(moved->parent(), t.node(t.c));
  EXPECT_EQ(t.childTexts(t.c), (QStringList{"A1", "C1"}));
  EXPECT_TRUE(t.childTexts(t.a).isEmpty());
}

TEST(EcfMoveFolderTree, AHiddenDestinationGetsTheNodeAndIsCollapsedAgain) {
  Tree t;
  t.expand(t.a);
  t.expand(t.c);
  t.part.CollapseNode(t.node(t.c));  // C1 exists but cannot be seen
  EXPECT_EQ(ECF::MoveFolder(t.part, t.a1, t.c1, false), 0);
  ASSERT_NE(t.node(t.a1), nullptr);
  EXPECT_EQ(t.node(t.a1)->parent(), t.node(t.c1));
  EXPECT_FALSE(t.node(t.c1)->isExpanded());
  EXPECT_EQ(t.childTexts(t.c1), QStringList{"A1"});
}

TEST(EcfMoveFolderTree, OpensTheMovedFolderOnlyWhenAskedAndElseSelectsTheCurrentOne) {
  {
    Tree t;
    t.expand(t.a);
    t.part.FoldersLoad(t.b, 0, true, false);
    EXPECT_EQ(ECF::MoveFolder(t.part, t.a1, t.c, false), 0);
    EXPECT_EQ(t.part.GetParent(), t.b);
    EXPECT_EQ(t.part.tvFolders->currentItem(), t.node(t.b));
  }
  {
    Tree t;
    t.expand(t.a);
    t.part.FoldersLoad(t.b, 0, true, false);
    EXPECT_EQ(ECF::MoveFolder(t.part, t.a1, t.c, true), 0);
    EXPECT_EQ(t.part.GetParent(), t.a1);
  }
}

// The folder on show, or the one above it, moved without being opened: the
// location text and the status bar name its new place.
TEST(EcfMoveFolderTree, TheFolderOnShowHasItsNewPlaceInTheStatusBar) {
  for (const bool above : {false, true}) {
    SCOPED_TRACE(above ? "the folder above it moved" : "the folder itself moved");
    Tree t;
    QString status;
    t.part.hooks.setStatusText = [&status](int panel, const QString& text) {
      if (panel == 1) status = text;
    };
    t.expand(t.b);
    t.part.FoldersLoad(t.b1, 0, true, false);
    ASSERT_EQ(t.part.LocationText(), "\\B\\B1");
    EXPECT_EQ(ECF::MoveFolder(t.part, above ? t.b : t.b1, t.c1, false), 0);
    EXPECT_EQ(t.part.GetParent(), t.b1);
    const QString place = above ? "\\C\\C1\\B\\B1" : "\\C\\C1\\B1";
    EXPECT_EQ(t.part.LocationText(), place);
    EXPECT_TRUE(status.endsWith(place)) << status.toStdString();
    EXPECT_EQ(t.part.tvFolders->currentItem(), t.node(t.b1));
  }
}

TEST(EcfMoveFolderTree, ARefusedOrNeedlessMoveChangesNothing) {
  Tree t;
  TestLog log;
  t.expand(t.a);
  QTreeWidgetItem* a1 = t.node(t.a1);
  EXPECT_EQ(ECF::MoveFolder(t.part, t.a1, t.a, true), 0);  // there already
  EXPECT_EQ(ECF::MoveFolder(t.part, t.a, t.a1, false), 15);  // into its own branch
  EXPECT_EQ(ECF::MoveFolder(t.part, 999, t.a, false), 15);
  EXPECT_EQ(t.node(t.a1), a1);
  EXPECT_EQ(a1->parent(), t.node(t.a));
  EXPECT_EQ(t.part.GetParent(), 0);
  EXPECT_EQ(t.parentRow(t.a), 0);
}

}  // namespace
