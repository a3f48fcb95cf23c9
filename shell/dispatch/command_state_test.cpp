// SetState on real menus, toolbars, tree and lists.

#include "shell/dispatch/command_state.h"

#include <QFile>
#include <QTreeWidget>

#include "shell/dispatch/dispatch_fixture.h"
#include "testsupport/test_environment.h"

namespace shell {
namespace {

// Item data role for the folder keys; the KeyOf source in SetUp must read the same role that the
// nodes are written with.
constexpr int kKeyRole = Qt::UserRole + 1;

// Builds a tree, two lists and a scratch database around the fixture's window, and connects them
// to a CommandState. The sources read the members at each call, so a test changes the inputs by
// moving the focus, selecting rows, removing the file or flipping "enabled", and then calls
// SetState.
class SetStateTest : public DispatchFixture {
 protected:
  void SetUp() override {
    DispatchFixture::SetUp();
    database = testsupport::makeScratchDir("state") + "/Archive.dat";
    QFile f(database);
    // The file may stay empty: Gather asks only whether it exists.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QWidget* client = window->centralWidget();
    tree = new QTreeWidget(client);
    tree->setGeometry(0, 450, 200, 100);
    root = new QTreeWidgetItem(tree, QStringList{"Archive"});
    root->setData(0, kKeyRole, "FK0");
    // Same text as the root but another key, so a rule that compared texts would confuse the two.
    namesake = new QTreeWidgetItem(root, QStringList{"Archive"});
    namesake->setData(0, kKeyRole, "FK5");
    searchResults = new folders::ListView(client);
    searchResults->hide();
    for (int i = 0; i < 3; ++i)
      list->addTopLevelItem(std::make_unique<folders::ListRow>(QStringList{QString::number(i)}));
    // Allows two selected rows, which the tests of several items need; in single selection,
    // choosing the second would drop the first.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    CommandStateSources s;
    s.window = window.get();
    s.tvFolders = tree;
    s.lvFolders = list;
    s.lvSearchResults = searchResults;
    s.picViewPort = viewer->picViewPort;
    s.ActiveList = [this] { return list.data(); };
    s.SetStateEnabled = [this] { return enabled; };
    s.OpenDatabase = [this] { return database; };
    s.OpenSubDatabase = [this] { return QStringLiteral("/sub/PB000001.pdb"); };
    s.ReadOnlyDatabase = [] { return false; };
    s.EcfMode = [] { return g_bEcfMode; };
    s.MultiSelection = [this] { return list && list->selectedItems().size() > 1; };
    s.KeyOf = [](const QTreeWidgetItem* node) { return node->data(0, kKeyRole).toString(); };
    // The viewer is checked first because the shutdown test destroys it and calls SetState
    // afterwards.
    s.Image = [this] { return viewer && ShownImage(*viewer); };
    s.Region = [this] { return viewer && ShownRegion(*viewer); };
    state = std::make_unique<CommandState>(s, menus, bars);
    window->show();
    // The tests move keyboard focus, which needs an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
  void TearDown() override {
    // Goes before the fixture's parts, which its sources read.
    state.reset();
    DispatchFixture::TearDown();
  }
  bool enabledItem(const char* name) const { return menus->Item(name)->isEnabled(); }
  // Uses the button without a null check, so the tag must exist on that toolbar.
  bool enabledButton(int tag, int toolbar) const {
    return bars->GetToolbarButton(tag, toolbar)->Enabled();
  }

  QString database;
  QTreeWidget* tree = nullptr;
  folders::ListView* searchResults = nullptr;
  QTreeWidgetItem* root = nullptr;
  QTreeWidgetItem* namesake = nullptr;
  std::unique_ptr<CommandState> state;
  bool enabled = true;
};

// The values set up here contradict the focus: the tree has it, yet the list flag is true and
// Search is off. A disabled SetState must leave all of that alone; the enabled call then corrects
// the item and both flags.
TEST_F(SetStateTest, NothingWhileDisabled) {
  menus->Item("miSearch")->setEnabled(false);
  tree->setFocus();
  state->m_bListHasFocus = true;
  enabled = false;
  state->SetState();
  EXPECT_FALSE(enabledItem("miSearch"));
  EXPECT_TRUE(state->m_bListHasFocus);
  EXPECT_FALSE(state->m_bTreeHasFocus);
  enabled = true;
  state->SetState();
  EXPECT_TRUE(enabledItem("miSearch"));
  EXPECT_TRUE(state->m_bTreeHasFocus);
  EXPECT_FALSE(state->m_bListHasFocus);
}

TEST_F(SetStateTest, RootIsKnownByItsKeyNotItsText) {
  tree->expandAll();
  tree->setFocus();
  const struct {
    QTreeWidgetItem* node;
    bool deletable;
  } cases[] = {{root, false}, {namesake, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deletable);
    // Making a node current also selects it in the tree's default mode, and Gather looks at the
    // selection.
    tree->setCurrentItem(c.node);
    state->SetState();
    EXPECT_EQ(enabledItem("miDelete"), c.deletable);
    // Tag 8 is kActionDelete; the button on toolbar 1 must agree with the menu item.
    EXPECT_EQ(enabledButton(8, 1), c.deletable);
    EXPECT_TRUE(enabledItem("miEdit"));
    EXPECT_FALSE(enabledItem("miMail"));
    EXPECT_FALSE(enabledItem("miSave"));
    EXPECT_FALSE(enabledItem("miPrint"));
  }
}

// Goes from no row to one and then two rows, and finally removes the database file.
TEST_F(SetStateTest, ListFocusAndSelection) {
  list->setFocus();
  // Nothing selected: nothing to delete.
  state->SetState();
  EXPECT_FALSE(enabledItem("miDelete"));
  EXPECT_FALSE(enabledButton(8, 1));
  list->topLevelItem(0)->setSelected(true);
  state->SetState();
  EXPECT_TRUE(enabledItem("miDelete"));
  EXPECT_TRUE(enabledButton(8, 1));
  EXPECT_TRUE(state->m_bListHasFocus);
  EXPECT_TRUE(enabledItem("miEdit"));
  EXPECT_TRUE(enabledItem("miMail"));
  EXPECT_FALSE(enabledItem("miPrint"));  // no image, one item
  // Two rows make MultiSelection true: properties goes off, while print comes on although no image
  // is shown.
  list->topLevelItem(1)->setSelected(true);
  state->SetState();
  EXPECT_FALSE(enabledItem("miEdit"));
  EXPECT_TRUE(enabledItem("miPrint"));
  EXPECT_TRUE(enabledButton(2, 0));
  EXPECT_TRUE(enabledItem("miFirst"));
  EXPECT_TRUE(enabledButton(21, 5));
  // No database file: everything that needs one goes off.
  QFile::remove(database);
  // OpenDatabase still returns the path, so these changes come from the check that the file
  // exists.
  state->SetState();
  EXPECT_FALSE(enabledItem("miMail"));
  EXPECT_FALSE(enabledItem("miFirst"));
  EXPECT_FALSE(enabledButton(21, 5));
  EXPECT_TRUE(enabledItem("miSettings"));
  EXPECT_TRUE(enabledItem("miExit"));
}

TEST_F(SetStateTest, CommandModeLeavesExitAndGivesHiddenItemsTheirState) {
  g_bEcfMode = true;
  // Switched off by hand first, so the check below shows that command mode leaves the exit item as
  // it finds it.
  menus->Item("miExit")->setEnabled(false);  // the client's ECF_CMD_ALLOWUSERCLOSE
  state->SetState();
  EXPECT_FALSE(enabledItem("miExit"));
  QAction* create = menus->Item("miCreateFolder");
  EXPECT_FALSE(create->isVisible());
  // A hidden action reports itself disabled; shown again it has the value given.
  create->setVisible(true);
  EXPECT_TRUE(create->isEnabled());
  // Without the file the item must be disabled while it is hidden. That shows only once it is made
  // visible again, because a hidden action always reports itself disabled.
  QFile::remove(database);
  state->SetState();
  EXPECT_FALSE(create->isVisible());
  create->setVisible(true);
  EXPECT_FALSE(create->isEnabled());
  // Creates the file again, since navigation needs a database.
  QFile f(database);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // A hidden window keeps its lists' own Visible flags: navigation stays.
  window->hide();
  state->SetState();
  EXPECT_TRUE(enabledItem("miFirst"));
  // Outside command mode the exit item is under SetState's rules again, so the value set by hand
  // at the start is overwritten.
  g_bEcfMode = false;
  state->SetState();
  EXPECT_TRUE(enabledItem("miExit"));
  EXPECT_TRUE(menus->Item("miCreateFolder")->isVisible());
}

TEST_F(SetStateTest, NoListShownDisablesNavigation) {
  // The search results are already hidden by SetUp and the window is shown, so this leaves no
  // condition that would count a list as shown.
  list->hide();
  state->SetState();
  EXPECT_FALSE(enabledItem("miFirst"));
  EXPECT_FALSE(enabledButton(20, 5));
}

}  // namespace
}  // namespace shell

namespace shell {
namespace {

// Takes the parts away in stages and calls SetState after each. The tree, window, menus and
// toolbars are held by QPointer, which turns null when its object is destroyed, so the calls must
// pass over what is gone.
TEST_F(SetStateTest, SafeDuringShutDown) {
  menus->Item("miSearch")->setEnabled(false);
  delete tree;
  state->SetState();  // the tree is gone: the other rules still apply
  EXPECT_TRUE(enabledItem("miSearch"));
  dispatcher.reset();
  viewer.reset();
  window.reset();  // menus, toolbars and lists with it
  state->SetState();
  // The tree never had the focus in a call here, and without a window there is no focus to read,
  // so the flag keeps its initial value.
  EXPECT_FALSE(state->m_bTreeHasFocus);
}

}  // namespace
}  // namespace shell

namespace shell {
namespace {

// Needs two calls: the first, with focus in the tree, sets the tree flag, and the second must keep
// it while the viewport has the focus. Properties and delete are then on because the viewport
// counts as active, and mail stays off because of the kept flag.
TEST_F(SetStateTest, ViewportFocusCountsAsActiveAndKeepsTheFlags) {
  tree->setFocus();
  state->SetState();
  ASSERT_TRUE(state->m_bTreeHasFocus);
  viewer->picViewPort->setFocusPolicy(Qt::StrongFocus);
  viewer->picViewPort->setFocus();
  ASSERT_EQ(window->focusWidget(), viewer->picViewPort);
  state->SetState();
  EXPECT_TRUE(state->m_bTreeHasFocus);  // the viewport leaves both flags
  EXPECT_TRUE(enabledItem("miEdit"));   // items in the list, none selected
  EXPECT_TRUE(enabledItem("miDelete"));
  EXPECT_FALSE(enabledItem("miMail"));  // tree focus flag still set
}

}  // namespace
}  // namespace shell
