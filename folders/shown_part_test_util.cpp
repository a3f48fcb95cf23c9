/*
 * Gives the part's tree, tab strip and lists fixed geometry, shows the client window and waits for
 * its exposure before subclassing the tree and two lists.
 */
#include "folders/shown_part_test_util.h"

#include <gtest/gtest.h>

#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include "folders/list_view.h"
#include "folders/main_folders.h"
#include "foundations/sub_class.h"

namespace folderstest {

void ShowPart(QWidget& client, folders::MainFolders& part) {
  part.tvFolders->setGeometry(0, 0, 300, 300);
  part.tsListView->setGeometry(0, 300, 300, 24);
  for (folders::ListView* list : {part.lvFolders, part.lvSearchResults, part.lvFake})
    list->setGeometry(0, 330, 300, 300);
  client.resize(320, 640);
  client.show();
  // A timeout is recorded as a failure but does not stop the subclassing below.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&client));
  SubClass::SubclassList(part.lvFolders);
  SubClass::SubclassList(part.lvSearchResults);
  SubClass::SubclassTree(part.tvFolders);
}

}  // namespace folderstest
