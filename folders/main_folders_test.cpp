/*
 * Sends simulated mouse and key input to a MainFolders on an exposed window and checks which
 * clicks reach its ItemOpening and NodeOpening signals. The handlers read g_bInputLock while an
 * opening runs, index 0 for the lists and index 1 for the tree, and the tests read it again
 * afterwards. Those flags are global, so one left set would outlast the fixture that each test
 * builds for itself. The last test sends no input: it adds keyed nodes and rows and checks the
 * functions that classify them.
 */
#include "folders/main_folders.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>

#include "folders/item_keys.h"
#include "folders/view_keys.h"
#include "foundations/sub_class.h"

namespace {

// The folder part on a client area, subclassed as the main window does it.
struct Folders {
  QWidget client;
  // Declared after client because it is built on its address; members are destroyed in reverse
  // order, so the part goes first.
  folders::MainFolders part{&client};
  Folders() {
    for (const char* text : {"one", "two", "three"}) {
      new QTreeWidgetItem(part.tvFolders, {QString::fromLatin1(text)});
      for (folders::ListView* v : {part.lvFolders, part.lvSearchResults})
        v->addTopLevelItem(std::make_unique<folders::ListRow>(QStringList{QString::fromLatin1(text)}));
    }
    part.tvFolders->setGeometry(0, 0, 200, 150);
    part.lvFolders->setGeometry(0, 160, 200, 150);
    // Both lists fill the same rectangle, so a click there lands on whichever is visible and on
    // top.
    part.lvSearchResults->setGeometry(0, 160, 200, 150);
    client.resize(220, 320);
    client.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&client));
    SubClass::SubclassList(part.lvFolders);
    SubClass::SubclassList(part.lvSearchResults);
    SubClass::SubclassTree(part.tvFolders);
  }
  template <typename View>
  static void click(View* view, int row) {
    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualItemRect(view->topLevelItem(row)).center());
  }
};

TEST(FolderClicks, AClickDuringTheOpeningOfAnItemIsDropped) {
  Folders f;
  QList<folders::ListRow*> opened;
  QObject::connect(&f.part, &folders::MainFolders::ItemOpening, [&](folders::ListRow* item) {
    opened << item;
    EXPECT_TRUE(g_bInputLock[0]);
    EXPECT_FALSE(g_bInputLock[1]);
    // Only the first opening sends more input; if the lock failed, the handler would otherwise
    // click again from within itself without end.
    if (opened.size() == 1) {
      Folders::click(f.part.lvFolders, 2);  // the user clicks again while the first opens
      QTest::keyClick(f.part.lvFolders, Qt::Key_Down);
      Folders::click(f.part.tvFolders, 1);  // the tree is not locked by the list
    }
  });
  int nodes = 0;
  QObject::connect(&f.part, &folders::MainFolders::NodeOpening, [&](QTreeWidgetItem*) {
    ++nodes;
    EXPECT_TRUE(g_bInputLock[1]);
  });
  Folders::click(f.part.lvFolders, 0);
  // An assertion that ends the test, because the next line indexes the list.
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0], f.part.lvFolders->topLevelItem(0));
  // The dropped click on row 2 and the dropped Down key must not move the current row either.
  EXPECT_EQ(f.part.lvFolders->currentItem(), f.part.lvFolders->topLevelItem(0));
  EXPECT_EQ(nodes, 1);
  EXPECT_FALSE(g_bInputLock[0]);
  EXPECT_FALSE(g_bInputLock[1]);
  // Afterwards clicks open again.
  Folders::click(f.part.lvFolders, 1);
  EXPECT_EQ(opened.size(), 2);
}

TEST(FolderClicks, OnlyTheListOnShowOpensItsItems) {
  Folders f;
  int opened = 0;
  QObject::connect(&f.part, &folders::MainFolders::ItemOpening,
                   [&](folders::ListRow*) { ++opened; });
  f.part.lvSearchResults->show();
  f.part.lvSearchResults->raise();
  Folders::click(f.part.lvSearchResults, 0);
  EXPECT_EQ(opened, 0);
  // Set directly, without the tab change that normally moves it; the same click now counts.
  f.part.lvActiveRef = f.part.lvSearchResults;
  Folders::click(f.part.lvSearchResults, 0);
  EXPECT_EQ(opened, 1);
}

TEST(FolderClicks, LocksAreReleasedWithoutAnItemToo) {
  Folders f;
  // Without an item the handler has nothing to open, yet it must still leave its lock released.
  f.part.lvActiveRef_ItemClick(nullptr);
  f.part.tvFolders_NodeClick(nullptr);
  EXPECT_FALSE(g_bInputLock[0]);
  EXPECT_FALSE(g_bInputLock[1]);
}


// The item-kind tests read a list item's or node's key; a node descends
// from another only within the tree, a list item never.
TEST(FolderItems, KindTestsAndDescendantsByKey) {
  Folders f;
  QTreeWidget* tv = f.part.tvFolders;
  QTreeWidgetItem* root = folders::AddKeyedItem(tv, nullptr, folders::kRootKey, "root");
  QTreeWidgetItem* a = folders::AddKeyedItem(tv, root, "FK1", "A");
  QTreeWidgetItem* b = folders::AddKeyedItem(tv, a, "FK2", "B");
  QTreeWidgetItem* other = folders::AddKeyedItem(tv, root, "FK3", "C");
  // An item of another view under the same key.
  QTreeWidget elsewhere;
  // Shares the key FK2 with b, so a match by key alone would wrongly place it under a.
  QTreeWidgetItem* listed = folders::AddKeyedItem(&elsewhere, nullptr, "FK2", "B");
  struct Case {
    // The supposed ancestor; target is looked for beneath it, and a node counts as its own
    // descendant.
    const QTreeWidgetItem* node;
    const QTreeWidgetItem* target;
    bool descendant;
  } cases[] = {
      {a, b, true},      {a, a, true},        {root, b, true},  {b, a, false},
      {other, b, false}, {a, listed, false},  {nullptr, a, false}, {a, nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(folders::MainFolders::NodeIsDescendant(c.node, c.target), c.descendant)
        << (c.node ? c.node->text(0).toStdString() : "none") << " / "
        << (c.target ? c.target->text(0).toStdString() : "none");

  struct Kind {
    const char* key;
    // Both letters of the prefix matter: PK4 is a picture while PY4 is a stored file, as UK4 is.
    // DK4 belongs to none of the five kinds.
    bool up, folder, picture, stored, multipage;
  } kinds[] = {
      {"RK4", true, false, false, false, false},  {"FK4", false, true, false, false, false},
      {"PK4", false, false, true, false, false},  {"PY4", false, false, false, true, false},
      {"UK4", false, false, false, true, false},  {"MK4", false, false, false, false, true},
      {"DK4", false, false, false, false, false},
  };
  using M = folders::MainFolders;
  for (const Kind& k : kinds) {
    folders::ListRow* item =
        folders::AddKeyedItem(f.part.lvSearchResults, nullptr, QString::fromLatin1(k.key), "x");
    EXPECT_EQ(M::IsUpItem(item), k.up) << k.key;
    EXPECT_EQ(M::IsFolderItem(item), k.folder) << k.key;
    EXPECT_EQ(M::IsPictureItem(item), k.picture) << k.key;
    EXPECT_EQ(M::IsStoredFileItem(item), k.stored) << k.key;
    EXPECT_EQ(M::IsMultipageItem(item), k.multipage) << k.key;
  }
  EXPECT_FALSE(M::IsUpItem(nullptr) || M::IsFolderItem(nullptr) || M::IsPictureItem(nullptr) ||
               M::IsStoredFileItem(nullptr) || M::IsMultipageItem(nullptr));
}

}  // namespace
