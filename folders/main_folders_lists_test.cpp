// The folder part on a real archive: folder loading, the lazy tree, list
// clicks and pop-up, number shift, tabs and sorting.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "folders/folders_test_util.h"
#include "folders/main_folders.h"
#include "folders/shown_part_test_util.h"
#include "folders/view_keys.h"
#include "foundations/sub_class.h"
#include "foundations/lanuage.h"
#include "foundations/registry.h"
#include "foundations/test_colour_log.h"
#include "foundations/program_state/occupied.h"
#include "platform/dao/test_lock_wait_bounds.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/other_program_hold.h"

namespace {

using folders::KeyOf;
using folders::TagOf;
using folderstest::Add;
using folderstest::AddFolder;
using folderstest::Row;
using testsupport::MessageBoxAnswerer;

// The folder part on a client area over a real archive, hooks recording.
struct Window {
  // The members are built in this order and destroyed in reverse: the path must exist before the
  // archive is opened on it, and the client widget must outlive the part that is constructed on
  // it.
  QString path = folderstest::MakeArchivePath();
  dao::Database db = folderstest::OpenArchive(path);
  // What the database hook hands out. Tests point it at a read-only connection, an unopened
  // database or nullptr to change what the part sees, while db stays open for their own writes and
  // checks.
  dao::Database* current = &db;
  QWidget client;
  folders::MainFolders part{&client};
  QList<std::int32_t> pictures;
  int states = 0;
  // Texts per status panel in order of arrival. The tests read panel 1 for the location and panel
  // 2 for the document count, usually through last(), since one load may set a panel more than
  // once.
  QStringList status[3];

  Window() {
    // Reads current at each call instead of capturing the database, so a test can swap the archive
    // after the part has been built.
    part.hooks.database = [this] { return current; };
    part.hooks.loadPicture = [this](std::int32_t id) { pictures << id; };
    part.hooks.setState = [this] { ++states; };
    part.hooks.setStatusText = [this](int panel, const QString& text) { status[panel] << text; };
    folderstest::ShowPart(client, part);
  }
  // Looks the node up by prefix and id. With kPlaceholderPrefix and the same id it finds the
  // placeholder under that folder instead of the folder's own node.
  QTreeWidgetItem* node(std::int32_t id, const QString& prefix = folders::kFolderPrefix) {
    return folders::GetNode(part.tvFolders, id, prefix);
  }
  QStringList childTexts(std::int32_t id) {
    QStringList out;
    QTreeWidgetItem* n = node(id);
    // A folder without a node gives an empty list, the same as a node without children, so tests
    // that care about the difference check node() first.
    for (int i = 0; n && i < n->childCount(); ++i) out << n->child(i)->text(0);
    return out;
  }
  QStringList listTexts(folders::ListView* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(0);
    return out;
  }
  // A search hit as the search adds it.
  folders::ListRow* addHit(const QString& key, std::int32_t tag, const QString& text) {
    // The new row is used without a null check, so the key must not be in the list yet; a test
    // that adds the same hit again does so after the first one has been removed.
    folders::ListRow* item = folders::AddKeyedItem(part.lvSearchResults, nullptr, key, text);
    folders::SetTag(item, 0, tag);
    item->setText(1, QStringLiteral("\\somewhere"));
    folders::SetCellKey(item, 1, key);
    item->setText(2, QStringLiteral("05-01-2004"));
    folders::SetCellKey(item, 2, QStringLiteral("DT20040105"));
    return item;
  }
  void click(folders::ListView* view, folders::ListRow* item, Qt::MouseButton b = Qt::LeftButton) {
    // Clicks the middle of the row's rectangle in the viewport. The list must be on show with the
    // row laid out, so tests that click search hits select tab 2 first.
    QTest::mouseClick(view->viewport(), b, {}, view->visualItemRect(item).center());
  }
};

// One row of each kind is loaded and compared cell by cell. The key prefix follows from the
// template text: none gives PK, MP gives MK, and the stored file kinds have PY, TY and UK.
TEST(FolderLoad, ListsEveryKindWithKeysPagesAndDatesAndBuildsTheLocation) {
  Window w;
  const auto a = AddFolder(w.db, "A");
  const auto b = AddFolder(w.db, "B", a);
  const auto c = AddFolder(w.db, "C", b);
  AddFolder(w.db, "D", c);
  const auto pic = Add(w.db, Row("01 pic", c, false, {}, ""));
  // The head of a multipage document. Its date has month 13 but eight digits, and the load keeps
  // it as it stands: the expected key is DT20041399.
  const auto head = Add(w.db, Row("02 multi", c, false, "MP", "20041399"));
  // A page points to its head through MC and the head's id and gets no row of its own. It is
  // numbered 3 although the document has two rows here, and the head's page cell shows 3: the page
  // number counts, not the number of rows.
  Add(w.db, Row("page", c, false, QStringLiteral("MC%1").arg(head), "20040105", 3));
  const auto pdf = Add(w.db, Row("03 pdf", c, false, "FFSTR_PDF"));
  // This names a real day, but the hyphens make it unusable as a stored date, so the load replaces
  // it by today's, as it does for the empty date of the first row.
  const auto txt = Add(w.db, Row("04 txt", c, false, "FFSTR_TXT", "2004-01-05"));
  const auto udf = Add(w.db, Row("05 udf", c, false, "FFSTR_UDFX"));
  // The template is compared with regard to case: lower case mp is no multipage head and falls to
  // UK with image 8, like the row before it.
  const auto low = Add(w.db, Row("06 low", c, false, "mp"));
  // Must exist before the load, as it is asked afterwards for the lines the load logged.
  ColourLog log;

  w.part.FoldersLoad(c, 0, true, false);

  EXPECT_EQ(w.part.GetParent(), c);
  EXPECT_EQ(w.part.LocationText(), "\\A\\B\\C");
  // The ancestors run from the opened folder upwards, the location text from the top downwards.
  // The root, id 0, is in neither.
  EXPECT_EQ(w.part.Ancestors(), (QList<std::int32_t>{c, b, a}));
  ASSERT_FALSE(w.status[1].isEmpty());
  EXPECT_TRUE(w.status[1].last().endsWith("\\A\\B\\C"));
  // Seven documents were added, but the page belongs to its head, so six are counted. The
  // subfolder D is not counted either; it shows in the tree.
  EXPECT_TRUE(w.status[2].last().startsWith("6"));
  const QString today = QDate::currentDate().toString("yyyyMMdd");
  struct Expect {
    std::int32_t id;
    QString key;
    int image;
    QString pages;
    QString dateKey;
  };
  const Expect expected[] = {
      {pic, QStringLiteral("PK%1").arg(pic), 2, " ", "DT" + today},
      {head, QStringLiteral("MK%1").arg(head), 9, "3", "DT20041399"},
      {pdf, QStringLiteral("PY%1").arg(pdf), 4, " ", "DT20040105"},
      {txt, QStringLiteral("TY%1").arg(txt), 6, " ", "DT" + today},
      {udf, QStringLiteral("UK%1").arg(udf), 8, " ", "DT20040105"},
      {low, QStringLiteral("UK%1").arg(low), 8, " ", "DT20040105"},
  };
  folders::ListView* list = w.part.lvFolders;
  ASSERT_EQ(list->topLevelItemCount(), 6);
  // The key index must hold exactly one entry per row. A row without an entry could not be found
  // by its id later.
  EXPECT_EQ(folders::KeysOf(list).size(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    folders::ListRow* item = list->topLevelItem(i);
    EXPECT_EQ(KeyOf(item), expected[i].key);
    EXPECT_EQ(TagOf(item).toInt(), expected[i].id);
    EXPECT_EQ(folders::ImageOf(item), expected[i].image);
    EXPECT_EQ(item->text(1), expected[i].pages);
    EXPECT_EQ(KeyOf(item, 2), expected[i].dateKey);
  }
  // Two unusable dates repaired and logged; the first document is shown.
  EXPECT_EQ(folderstest::ValueOf(w.db, pic, "Date").toString(), today);
  int repairs = 0;
  for (const auto& line : log.lines())
    if (line.first == "Possible bad entry: null date field; set to current") ++repairs;
  EXPECT_EQ(repairs, 2);
  // With 0 as the wanted document the load shows the first row, and does so once: the list holds a
  // single id.
  EXPECT_EQ(w.pictures, (QList<std::int32_t>{pic}));
  // The tree holds the chain, the folder's children loaded.
  ASSERT_NE(w.node(c), nullptr);
  EXPECT_EQ(w.childTexts(c), QStringList{"D"});
  // The root node has id 0 and takes its text from the archive's file name, main.dat, without the
  // extension.
  EXPECT_EQ(w.node(0)->text(0), "main");

  // A wanted document is selected and shown even while busy.
  g_bOccupied = true;
  w.part.FoldersLoad(c, pdf, true, false);
  // The flag is global to the program, so it is put back before the checks; left set, it would
  // make later tests run as if the program were busy.
  g_bOccupied = false;
  EXPECT_EQ(w.pictures.last(), pdf);
  EXPECT_EQ(TagOf(list->currentItem()).toInt(), pdf);
}

// The empty date would be repaired in a writable archive. Here the row is still listed, its date
// key stays the bare prefix DT, the field stays null and no repair is logged.
TEST(FolderLoad, ReadOnlyArchiveRepairsNothing) {
  Window w;
  const auto f = AddFolder(w.db, "F");
  const auto doc = Add(w.db, Row("doc", f, false, {}, ""));
  // A second connection to the same file, opened read-only. The rows were written through the
  // first one before the part is pointed here.
  dao::Database ro = folderstest::OpenArchive(w.path, true);
  w.current = &ro;
  ColourLog log;
  w.part.FoldersLoad(f, 0, true, false);
  ASSERT_EQ(w.part.lvFolders->topLevelItemCount(), 1);
  EXPECT_EQ(KeyOf(w.part.lvFolders->topLevelItem(0), 2), "DT");
  EXPECT_TRUE(folderstest::ValueOf(ro, doc, "Date").isNull());
  for (const auto& line : log.lines()) EXPECT_NE(line.first.left(12), "Possible bad");
}

TEST(FolderLoad, WithoutADatabaseOneBoxEndsTheLoad) {
  Window w;
  w.current = nullptr;
  // Stands before the load so that the box raised during it is recorded and answered; the test
  // goes on after FoldersLoad without a user.
  MessageBoxAnswerer answerer;
  w.part.FoldersLoad(5, 0, true, false);
  ASSERT_EQ(answerer.boxes().size(), 1);
  // 91 is the number of the object error the load runs into when the hook returns nullptr. The
  // load ends there with both the list and the tree empty.
  EXPECT_TRUE(answerer.boxes()[0].text.contains("91"));
  EXPECT_EQ(w.part.lvFolders->topLevelItemCount(), 0);
  EXPECT_EQ(w.part.tvFolders->topLevelItemCount(), 0);
}

// Another program holds the archive whole past the wait of a read: the
// tree's refresh and the read of the folder's rows each say why they
// failed, and nothing else follows (no object error after them).
TEST(FolderLoad, AHeldArchiveSaysOnlyWhyItCouldNotBeRead) {
  Window w;
  const auto f = AddFolder(w.db, "F");
  Add(w.db, Row("doc", f));
  // Cuts the waits for a lock to 300 ms, so the two failing reads take well under a second in
  // place of the normal waits. It is declared before the hold and therefore ends after it.
  const daotest::ScopedLockWaitBounds bounds({.readMs = 300, .writeMs = 300});
  // Taken after the folder and document were written, because from here on the archive cannot be
  // read or written by this program.
  testsupport::OtherProgramHold other(w.path, testsupport::OtherProgramHold::Hold::Exclusive);
  ASSERT_TRUE(other.held()) << other.output().toStdString();
  ColourLog log;
  MessageBoxAnswerer answerer;
  w.part.FoldersLoad(f, 0, true, false);
  ASSERT_EQ(answerer.boxes().size(), 2);
  for (const auto& box : answerer.boxes())
    EXPECT_EQ(box.text, "An error occurred while loading the database.\r\n\r\nCode: 3218");
  for (const auto& line : log.lines())
    EXPECT_FALSE(line.first.contains("(91)")) << line.first.toStdString();
  EXPECT_EQ(w.part.lvFolders->topLevelItemCount(), 0);
}

// With false as third argument the load fills the document list behind the search tab: the active
// list stays the search results, no row is selected and no picture is requested.
TEST(FolderLoad, HiddenDocumentListIsFilledWithoutShowing) {
  Window w;
  const auto f = AddFolder(w.db, "F");
  Add(w.db, Row("doc", f));
  w.part.SelectTab(2);
  // Drops what earlier steps may have shown, so that the emptiness checked below speaks of the
  // load alone.
  w.pictures.clear();
  w.part.FoldersLoad(f, 0, false, false);
  EXPECT_EQ(w.part.lvActiveRef, w.part.lvSearchResults);
  EXPECT_EQ(w.part.lvFolders->topLevelItemCount(), 1);
  EXPECT_TRUE(w.part.lvFolders->selectedItems().isEmpty());
  EXPECT_TRUE(w.pictures.isEmpty());
}

// Names are created in the order zeta, Beta, alpha and expected as alpha, Beta, zeta. A comparison
// by character code would put the capital B first, so this pins an order that ignores case.
TEST(FolderTree, BuildsTheChainInTheDatabasesOrderWithPlaceholders) {
  Window w;
  std::int32_t parent = 0;
  QList<std::int32_t> chain;
  for (int level = 1; level <= 5; ++level) {
    AddFolder(w.db, "zeta", parent);
    const auto withChild = AddFolder(w.db, "Beta", parent);
    AddFolder(w.db, "inner", withChild);
    // The next level goes under this folder, so chain ends up holding the ids from alpha 1 at the
    // top to alpha 5, the folder that is opened.
    parent = AddFolder(w.db, QStringLiteral("alpha %1").arg(level), parent);
    chain << parent;
  }
  w.part.FoldersLoad(chain.last(), 0, true, false);
  // Stops before the last of the five, which has no children. For i = 0 the children of alpha 1
  // are alpha 2, Beta and zeta.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w.childTexts(chain[i]),
              (QStringList{QStringLiteral("alpha %1").arg(i + 2), "Beta", "zeta"}));
    // Beta has an unloaded child: a placeholder; zeta has none.
    QTreeWidgetItem* beta = w.node(chain[i])->child(1);
    ASSERT_EQ(beta->childCount(), 1);
    EXPECT_TRUE(folders::IsPlaceholderKey(KeyOf(beta->child(0))));
    EXPECT_EQ(w.node(chain[i])->child(2)->childCount(), 0);
  }
  // Qt gives an empty rectangle for an item below a collapsed parent, so a valid one means that
  // every ancestor of the opened folder was expanded.
  EXPECT_TRUE(w.part.tvFolders->visualItemRect(w.node(chain.last())).isValid());

  // A folder made later gets its node in the database's order on a reload;
  // the index refuses a key twice and forgets a removed subtree.
  const auto later = AddFolder(w.db, "Gamma", chain[0]);
  // Without the last argument a node whose children are already loaded is left alone, so Gamma has
  // no node yet. With true the children are read again and Gamma takes its place between Beta and
  // zeta.
  w.part.AddNode(chain[0], w.part.tvFolders, false, false);
  EXPECT_EQ(w.node(later), nullptr);
  w.part.AddNode(chain[0], w.part.tvFolders, false, true);
  EXPECT_EQ(w.childTexts(chain[0]),
            (QStringList{"alpha 2", "Beta", "Gamma", "zeta"}));
  EXPECT_EQ(folders::AddKeyedItem(w.part.tvFolders, nullptr, KeyOf(w.node(later)), "x"), nullptr);
  // Removing alpha 2 must take the keys of alpha 3 to alpha 5 out of the index as well, otherwise
  // a lookup would return items that are gone. The lines below check alpha 5 and alpha 4.
  folders::RemoveKeyedItem(w.part.tvFolders, w.node(chain[1]));
  EXPECT_EQ(w.node(chain[4]), nullptr);
  EXPECT_FALSE(folders::KeysOf(w.part.tvFolders).contains(KeyOf(w.node(0)) + "x"));
  EXPECT_EQ(folders::GetListItem2(folders::KeysOf(w.part.tvFolders),
                                  folders::ItemKey(folders::kFolderPrefix, chain[3])),
            nullptr);
}

// Each case breaks the walk from a folder up to the root in its own way: two folders pointing to
// each other, one pointing to itself, one pointing to an id without a row. The load must end with
// one box, not run round in the cycle.
TEST(FolderTree, DamagedParentsGiveTheBoxAndTheRootAlone) {
  struct Case {
    const char* name;
    std::function<std::int32_t(dao::Database&)> damage;
  };
  const Case cases[] = {
      {"cycle",
       [](dao::Database& db) {
         const auto a = AddFolder(db, "A");
         const auto b = AddFolder(db, "B", a);
         // A can be pointed to B only afterwards, because B's id does not exist until A has been
         // made its parent.
         folderstest::SetParent(db, a, b);
         return b;
       }},
      {"self",
       [](dao::Database& db) {
         const auto a = AddFolder(db, "A");
         folderstest::SetParent(db, a, a);
         return a;
       }},
      {"dangling",
       [](dao::Database& db) {
         const auto a = AddFolder(db, "A");
         folderstest::SetParent(db, a, 9999);
         return a;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh window and archive for each case, so that damage from one does not reach the next.
    Window w;
    AddFolder(w.db, "top");
    const auto id = c.damage(w.db);
    MessageBoxAnswerer answerer;
    w.part.FoldersLoad(id, 0, true, false);
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].text, "Critical error while opening folder: parent does not exist!");
    // Folders hang below the root, so the single top-level item is the root with key FK0. The
    // damaged folder itself gets no node.
    ASSERT_EQ(w.part.tvFolders->topLevelItemCount(), 1);
    EXPECT_EQ(KeyOf(w.part.tvFolders->topLevelItem(0)), "FK0");
    EXPECT_EQ(w.node(id), nullptr);
  }
}

// Follows one folder through the ways a node can open: by program and by key the placeholder
// stays, by the mouse on the expand button the real children replace it and the folder is opened.
TEST(FolderTree, OnlyAMouseExpansionLoadsAndCollapsingTheRootOpensTheTop) {
  Window w;
  const auto a = AddFolder(w.db, "A");
  const auto b = AddFolder(w.db, "B", a);
  AddFolder(w.db, "C", b);
  w.part.FoldersLoad(0, 0, true, false);
  QTreeWidget* tv = w.part.tvFolders;
  // A has a child that is not loaded yet. The placeholder under A gives it an expand button before
  // B has been read.
  ASSERT_NE(w.node(a, folders::kPlaceholderPrefix), nullptr);

  // The program expands: the placeholder stays, nothing opens.
  w.node(a)->setExpanded(true);
  EXPECT_NE(w.node(a, folders::kPlaceholderPrefix), nullptr);
  EXPECT_EQ(w.part.GetParent(), 0);
  w.node(a)->setExpanded(false);
  EXPECT_EQ(w.part.GetParent(), a);  // a collapse opens the folder

  // The mouse on the expand button: children loaded, folder opened.
  w.part.FoldersLoad(0, 0, true, false);
  const QRect r = tv->visualItemRect(w.node(a));
  QTest::mouseClick(tv->viewport(), Qt::LeftButton, {},
                    QPoint(r.left() - tv->indentation() / 2, r.center().y()));
  EXPECT_TRUE(w.node(a)->isExpanded());
  EXPECT_EQ(w.node(a, folders::kPlaceholderPrefix), nullptr);
  ASSERT_NE(w.node(b), nullptr);
  EXPECT_NE(w.node(b, folders::kPlaceholderPrefix), nullptr);
  EXPECT_EQ(w.part.GetParent(), a);
  // Pending events run before the flag is read, as the permission to expand need not be withdrawn
  // within the click itself. Left standing, it would let the keyboard expansion below load
  // children too.
  QCoreApplication::processEvents();
  EXPECT_FALSE(w.part.m_bMayExpand);

  // The keyboard: the placeholder shows.
  tv->setCurrentItem(w.node(b));
  QTest::keyClick(tv, Qt::Key_Right);
  EXPECT_TRUE(w.node(b)->isExpanded());
  EXPECT_NE(w.node(b, folders::kPlaceholderPrefix), nullptr);

  // Collapsing the root opens the top folder of the archive and leaves the nodes below it
  // collapsed as well, so expanding the root again does not show A open.
  w.node(0)->setExpanded(false);
  EXPECT_EQ(w.part.GetParent(), 0);
  EXPECT_FALSE(w.node(a)->isExpanded());
  EXPECT_FALSE(w.node(0)->isExpanded());
}

// A folder carries the same text as the root. Pressing it must record its key and open that
// folder, while pressing the real root records nothing; a comparison by text would mix the two up.
TEST(FolderTree, TheRootIsKnownByItsKeyNotItsText) {
  Window w;
  const auto same = AddFolder(w.db, "main");  // the archive is main.dat
  const auto other = AddFolder(w.db, "other");
  w.part.FoldersLoad(other, 0, true, false);
  QTreeWidget* tv = w.part.tvFolders;
  QTest::mousePress(tv->viewport(), Qt::LeftButton, {}, tv->visualItemRect(w.node(same)).center());
  EXPECT_EQ(w.part.m_nodePressed, KeyOf(w.node(same)));
  QTest::mouseRelease(tv->viewport(), Qt::LeftButton, {}, tv->visualItemRect(w.node(same)).center());
  EXPECT_EQ(w.part.GetParent(), same);
  QTest::mousePress(tv->viewport(), Qt::LeftButton, {}, tv->visualItemRect(w.node(0)).center());
  EXPECT_TRUE(w.part.m_nodePressed.isEmpty());
  // Checked before the release: the root opens on the press already. For the other folder the
  // check above comes after the release.
  EXPECT_EQ(w.part.GetParent(), 0);
  QTest::mouseRelease(tv->viewport(), Qt::LeftButton, {}, tv->visualItemRect(w.node(0)).center());
}

// Goes through what a hit can lead to: a living document, a vanished one, the pop-up's open
// location for both, and a query that fails halfway.
TEST(ListClicks, SearchHitsShowTheirFolderOrSayTheyAreGone) {
  Window w;
  const auto x = AddFolder(w.db, "X");
  const auto y = AddFolder(w.db, "Y", x);
  const auto doc = Add(w.db, Row("doc", y));
  const auto gone = Add(w.db, Row("gone", y));
  w.part.FoldersLoad(0, 0, true, false);
  w.addHit(QStringLiteral("PK%1").arg(doc), doc, "doc");
  w.addHit(QStringLiteral("PK%1").arg(gone), gone, "gone");
  // Deleted after the hit was added, so the list now holds an entry whose row is gone, as after a
  // deletion elsewhere.
  w.db.execute("DELETE FROM Folders WHERE ID = ?1", {gone});
  w.part.SelectTab(2);
  folders::ListView* list = w.part.lvSearchResults;

  w.click(list, list->topLevelItem(0));
  ASSERT_NE(w.node(y), nullptr);
  // The tree moves to the hit's folder, and for that gets the nodes X and Y, but the opened folder
  // stays the root.
  EXPECT_EQ(w.part.tvFolders->currentItem(), w.node(y));
  EXPECT_EQ(w.part.lvActiveRef, list);
  EXPECT_EQ(w.part.GetParent(), 0);  // the document list is not loaded
  EXPECT_EQ(w.pictures.last(), doc);
  // A hit that has been shown is drawn in the palette's disabled text colour, which marks it as
  // visited.
  EXPECT_EQ(list->topLevelItem(0)->foreground(0).color(),
            list->palette().color(QPalette::Disabled, QPalette::Text));

  MessageBoxAnswerer answerer;
  w.click(list, list->topLevelItem(1));
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(answerer.boxes()[0].text.contains("no longer exists"));
  // The stale click leaves the tree where the earlier one had put it.
  EXPECT_EQ(w.part.tvFolders->currentItem(), w.node(y));
  // The vanished hit leaves the list.
  ASSERT_EQ(list->topLevelItemCount(), 1);
  EXPECT_EQ(TagOf(list->topLevelItem(0)).toInt(), doc);

  // Open location: a vanished hit is reported, a picture hit opens its
  // folder with the document selected.
  w.addHit(QStringLiteral("PK%1").arg(gone), gone, "gone");
  list->setCurrentItem(list->topLevelItem(1));
  w.part.piOpenLocation_Click();
  ASSERT_EQ(answerer.boxes().size(), 2);
  EXPECT_TRUE(answerer.boxes()[1].text.contains("no longer exist"));
  list->setCurrentItem(list->topLevelItem(0));
  w.part.piOpenLocation_Click();
  EXPECT_EQ(w.part.GetParent(), y);
  EXPECT_EQ(w.part.lvActiveRef, w.part.lvFolders);
  EXPECT_EQ(TagOf(w.part.lvFolders->currentItem()).toInt(), doc);
  w.part.SelectTab(2);

  // A failing query ends the click with the lock released and the state
  // recomputed.
  dao::Database closed;
  w.current = &closed;
  const int before = w.states;
  ColourLog log;
  w.click(list, list->topLevelItem(0));
  // The click locks input and may hold back state updates while it works. Both must be undone on
  // the error path too, or the window would stay locked after one failed query.
  EXPECT_FALSE(g_bInputLock[0]);
  EXPECT_TRUE(g_bSetStateEnabled);
  EXPECT_GT(w.states, before);
  EXPECT_FALSE(log.lines().isEmpty());
}

// Another program (a second connection to the same archive) deletes or
// changes documents the document list shows: a click or Enter says so in
// the search results' words, and the entry leaves the list or shows the
// document as it is now; the viewer shows nothing that went.
TEST(ListClicks, EntriesAnotherProgramChangedSaySoAndFollow) {
  Window w;
  const auto f = AddFolder(w.db, "F");
  const auto file = Add(w.db, Row("a file", f, false, "FFSTR_PDF"));
  const auto keep = Add(w.db, Row("b keep", f));
  const auto head = Add(w.db, Row("c multi", f, false, "MP"));
  const auto p2 = Add(w.db, Row("p", f, false, QStringLiteral("MC%1").arg(head), "20040105", 2));
  const auto p3 = Add(w.db, Row("p", f, false, QStringLiteral("MC%1").arg(head), "20040105", 3));
  const auto pic = Add(w.db, Row("d pic", f));
  QList<std::int32_t> opened;
  // Returns true for a document that was opened; the double-click test returns false and gets a
  // critical box. Here the list of ids must stay empty, because the file is gone before Enter is
  // pressed.
  w.part.hooks.openDocument = [&](std::int32_t id, const QString&) {
    opened << id;
    return true;
  };
  w.part.FoldersLoad(f, 0, true, false);
  folders::ListView* list = w.part.lvFolders;
  const auto item = [&](const QString& prefix, std::int32_t id) {
    // Looks the row up anew at each use. Clicks remove and replace rows here, so a pointer kept
    // from before a click could refer to a deleted one.
    return folders::KeysOf(list).find(folders::ItemKey(prefix, id));
  };
  ASSERT_NE(item("MK", head), nullptr);
  EXPECT_EQ(item("MK", head)->text(1), "3");
  {
    // The second connection lives in this block alone and is closed before the first click, so it
    // holds nothing while the part reads.
    dao::Database other = folderstest::OpenArchive(w.path);
    other.execute("DELETE FROM Folders WHERE ID = ?1", {pic});
    other.execute("DELETE FROM Folders WHERE ID = ?1", {file});
    // Page 1 of the multipage document goes: page 2 heads the rest.
    other.execute("DELETE FROM Folders WHERE ID = ?1", {head});
    // Page 2 takes over as head: it gets the MP template, the name and page 1. The next statement
    // points the former page 3 to it as page 2, so the document now has two pages.
    other.execute("UPDATE Folders SET Template1 = 'MP', Name = 'c multi', Page = 1 WHERE ID = ?1", {p2});
    other.execute("UPDATE Folders SET Template1 = ?1, Page = 2 WHERE ID = ?2",
                  {QStringLiteral("MC%1").arg(p2), p3});
  }
  MessageBoxAnswerer answerer;
  w.pictures.clear();

  w.click(list, item("PK", pic));
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_TRUE(answerer.boxes()[0].text.contains("This element no longer exists"));
  EXPECT_EQ(item("PK", pic), nullptr);
  EXPECT_FALSE(w.pictures.contains(pic));
  EXPECT_FALSE(g_bInputLock[0]);

  // The document now headed by its former page 2 is shown as it is.
  w.click(list, item("MK", head));
  ASSERT_EQ(answerer.boxes().size(), 2);
  EXPECT_EQ(item("MK", head), nullptr);
  ASSERT_NE(item("MK", p2), nullptr);
  EXPECT_EQ(item("MK", p2)->text(0), "c multi");
  EXPECT_EQ(item("MK", p2)->text(1), "2");
  EXPECT_EQ(TagOf(item("MK", p2)).toInt(), p2);
  ASSERT_FALSE(w.pictures.isEmpty());
  EXPECT_EQ(w.pictures.last(), p2);
  // Now it is what it shows: a click shows it without a word.
  w.click(list, item("MK", p2));
  EXPECT_EQ(answerer.boxes().size(), 2);

  // Enter on a stored file that went opens nothing.
  list->clearSelection();
  list->setCurrentItem(item("PY", file));
  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_EQ(answerer.boxes().size(), 3);
  EXPECT_TRUE(answerer.boxes()[2].text.contains("This element no longer exists"));
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(item("PY", file), nullptr);

  // An entry nobody changed is shown without a word.
  w.click(list, item("PK", keep));
  EXPECT_EQ(answerer.boxes().size(), 3);
  EXPECT_EQ(w.pictures.last(), keep);
  // Four entries were listed. The picture and the file left, the multipage document was replaced
  // in place of its old entry, and the untouched one stayed.
  EXPECT_EQ(list->topLevelItemCount(), 2);
}

// Of a selection of entries some went: one word, those leave, the others
// stay selected; the selection then stands.
TEST(ListSelection, SomeEntriesOfTheSelectionWent) {
  Window w;
  const auto a = Add(w.db, Row("a"));
  const auto b = Add(w.db, Row("b"));
  const auto c = Add(w.db, Row("c"));
  w.part.FoldersLoad(0, 0, true, false);
  folders::ListView* list = w.part.lvFolders;
  w.part.SelectAllItems();
  ASSERT_EQ(list->selectedItems().size(), 3);
  w.db.execute("DELETE FROM Folders WHERE ID = ?1", {b});
  MessageBoxAnswerer answerer;
  // Checks the selected rows against the archive. False means that some had gone and were removed
  // from the list, so a caller must not go on with the selection it had in mind.
  EXPECT_FALSE(w.part.SelectionStands());
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].title, Lanuage::GetText(1148, "Fout tijdens openen..."));
  QList<std::int32_t> left;
  for (const folders::ListRow* row : list->selectedItems()) left << TagOf(row).toInt();
  // The order in which the selected rows are returned is not relied on. Sorting puts the ids in
  // ascending order, and a was added before c.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (QList<std::int32_t>{a, c}));
  EXPECT_TRUE(w.part.SelectionStands());
  EXPECT_EQ(answerer.boxes().size(), 1);
  // An archive that cannot be read tells nothing of the entries.
  dao::Database closed;
  w.current = &closed;
  // A failed read is no proof that the documents went, so the selection is left as it is and
  // counts as standing.
  EXPECT_TRUE(w.part.SelectionStands());
}

// Each case presses the right button on a row or on empty space and reads how the menu was
// prepared at that moment: which items are enabled and what is stored as data on the merge item.
TEST(ListClicks, RightPressSetsThePopUp) {
  struct Case {
    const char* name;
    bool search;
    int row;  // -1: empty space
    bool multipage;
    bool openEnabled;
    bool mergeEnabled;
    QString mergeTag;
  };
  const Case cases[] = {
      {"unselected item among selected", false, 3, false, true, false, "0"},
      {"empty space", false, -1, false, false, false, "0"},
      {"multipage in the document list", false, 0, true, true, true, "2"},
      {"multipage in the search list", true, 0, true, true, false, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window w;
    const auto f = AddFolder(w.db, "F");
    QList<std::int32_t> ids;
    for (int i = 0; i < 4; ++i)
      ids << Add(w.db, Row(QStringLiteral("doc %1").arg(i), f, false,
                           c.multipage && i == 0 ? QVariant("MP") : QVariant()));
    w.part.FoldersLoad(f, 0, true, false);
    // The search list gets the same four documents as hits. The tab is switched after that, which
    // makes lvActiveRef the search list when it is read below.
    if (c.search) {
      for (int i = 0; i < 4; ++i)
        w.addHit((i == 0 ? QStringLiteral("MK%1") : QStringLiteral("PK%1")).arg(ids[i]), ids[i],
                 QStringLiteral("doc %1").arg(i));
      w.part.SelectTab(2);
    }
    folders::ListView* list = w.part.lvActiveRef;
    // Selects the first three rows before the press, except where row 0 is the target. Pressing
    // row 3 must then replace that selection, and the press on empty space meets an existing one.
    for (int i = 0; i < 3; ++i) list->topLevelItem(i)->setSelected(c.row != 0);
    QMenu menu;
    // The order matters to the test: the merge item is action 0, whose data is read as the tag,
    // and the open item is action 1, which must be the default.
    for (const char* name : {"miMerge", "piOpenDoc", "piProperties", "piOpenLocation", "piDelete"})
      menu.addAction(QString::fromLatin1(name))->setObjectName(QString::fromLatin1(name));
    w.part.hooks.listPopup = [&menu] { return &menu; };
    QMap<QString, bool> enabled;
    QString tag;
    QAction* def = nullptr;
    // Queued before the press because the press does not return while the menu is open. It runs
    // inside the menu's event loop, notes the state and closes the menu, without which the test
    // would hang.
    QTimer::singleShot(0, [&] {
      for (QAction* a : menu.actions()) enabled[a->objectName()] = a->isEnabled();
      tag = menu.actions()[0]->data().toString();
      def = menu.defaultAction();
      menu.close();
    });
    // Five pixels above the bottom edge of the viewport, well below the four short rows, so no
    // item is hit.
    const QPoint at = c.row < 0 ? QPoint(20, list->viewport()->height() - 5)
                                : list->visualItemRect(list->topLevelItem(c.row)).center();
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, at);
    EXPECT_EQ(enabled.value("piOpenDoc"), c.openEnabled);
    EXPECT_EQ(enabled.value("piDelete"), c.row >= 0);
    // A multipage document sets the data to 2 in both lists, but merging is enabled in the
    // document list alone.
    EXPECT_EQ(enabled.value("miMerge"), c.mergeEnabled);
    EXPECT_EQ(tag, c.mergeTag);
    EXPECT_EQ(def, menu.actions()[1]);
    if (c.row == 3) {
      ASSERT_EQ(list->selectedItems().size(), 1);
      EXPECT_EQ(list->selectedItems()[0], list->topLevelItem(3));
      // The right press also shows the document it selects, just as a left click would.
      EXPECT_EQ(w.pictures.last(), ids[3]);
    }
  }
}

// A folder hit leads to the folder itself, with the tab changed to the document list; a stored
// file goes to the openDocument hook, and a false answer from it brings up a critical box.
TEST(ListClicks, DoubleClickOpensAFolderHitOrAStoredFile) {
  Window w;
  const auto f = AddFolder(w.db, "F");
  const auto file = Add(w.db, Row("file", f, false, "FFSTR_PDF"));
  Add(w.db, Row("inside", f));
  QList<std::int32_t> opened;
  w.part.hooks.openDocument = [&](std::int32_t id, const QString&) {
    opened << id;
    return false;
  };
  w.addHit(QStringLiteral("FK%1").arg(f), f, "F");
  w.part.SelectTab(2);
  folders::ListView* list = w.part.lvSearchResults;
  // Worked out once and reused for all three events, since opening the folder takes the search
  // list off the screen before the release is sent.
  const QPoint at = list->visualItemRect(list->topLevelItem(0)).center();
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(w.part.GetParent(), f);
  EXPECT_EQ(w.part.lvActiveRef, w.part.lvFolders);
  ASSERT_EQ(w.part.lvFolders->topLevelItemCount(), 2);

  MessageBoxAnswerer answerer;
  // Found by id alone. The row's key has the prefix for its kind, PY here, which the caller need
  // not know.
  folders::ListRow* fileItem = folders::GetListItem(folders::KeysOf(w.part.lvFolders), file);
  w.part.lvFolders->setCurrentItem(fileItem);
  QTest::keyClick(w.part.lvFolders, Qt::Key_Return);
  EXPECT_EQ(opened, (QList<std::int32_t>{file}));
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Critical);
}

// Keypad + (the main window's key table, shell/keys) raises the numbers.
TEST(NumberShift, RaisingRenamesTheSelectedRowsAndStopsAtAnError) {
  Window w;
  const auto f = AddFolder(w.db, "F");
  // 47 letters and " 99" make exactly 50 characters. Raising 99 to 100 adds a digit and gives 51,
  // one more than fits.
  const QString fifty = QString(47, 'n') + " 99";  // 50 characters
  const auto a = Add(w.db, Row("a Scan 009", f));
  const auto b = Add(w.db, Row("b keep 4", f));
  const auto c = Add(w.db, Row("c Scan 10", f, false, "FFSTR_TXT"));
  const auto d = Add(w.db, Row(fifty, f));
  w.part.FoldersLoad(f, 0, true, false);
  folders::ListView* list = w.part.lvFolders;
  // The load selects the first row itself, so the selection is cleared before the test builds its
  // own from rows 0 and 2.
  list->clearSelection();
  list->topLevelItem(0)->setSelected(true);
  list->topLevelItem(2)->setSelected(true);
  w.part.lvChangeAllDocNrs(1);
  // Leading zeros keep the width: 009 becomes 010, and 10 becomes 11. The unselected row keeps its
  // 4.
  EXPECT_EQ(w.listTexts(list), (QStringList{"a Scan 010", "b keep 4", "c Scan 11", fifty}));
  EXPECT_EQ(folderstest::ValueOf(w.db, a, "Name").toString(), "a Scan 010");
  EXPECT_EQ(folderstest::ValueOf(w.db, b, "Name").toString(), "b keep 4");
  EXPECT_EQ(folderstest::ValueOf(w.db, c, "Name").toString(), "c Scan 11");

  // 51 characters do not fit: the run stops with a warning, earlier items
  // keep their new names, the failing one its old name.
  list->topLevelItem(3)->setSelected(true);
  MessageBoxAnswerer answerer;
  ColourLog log;
  w.part.lvChangeAllDocNrs(1);
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
  EXPECT_EQ(w.listTexts(list), (QStringList{"a Scan 011", "b keep 4", "c Scan 12", fifty}));
  EXPECT_EQ(folderstest::ValueOf(w.db, c, "Name").toString(), "c Scan 12");
  EXPECT_EQ(folderstest::ValueOf(w.db, d, "Name").toString(), fifty);

  // Read-only: the update fails, so no item is renamed.
  dao::Database ro = folderstest::OpenArchive(w.path, true);
  w.current = &ro;
  list->clearSelection();
  list->topLevelItem(1)->setSelected(true);
  // Makes the row current without touching the selection, which was set on the line before.
  list->setCurrentItem(list->topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
  w.part.lvChangeAllDocNrs(1);
  EXPECT_EQ(answerer.boxes().size(), 2);
  // The text in the list changes after the archive has accepted the new name, so a failed update
  // leaves both showing the old one.
  EXPECT_EQ(list->topLevelItem(1)->text(0), "b keep 4");
}

// Rows are loaded in name order a, b, c, while their dates run the other way for a and c, so each
// expected order tells which column and direction was used.
TEST(ListPanes, HeaderClicksSortAndTabsSetTheStatus) {
  Window w;
  const auto f = AddFolder(w.db, "F");
  Add(w.db, Row("b", f, false, {}, "20040102"));
  Add(w.db, Row("a", f, false, {}, "20040103"));
  Add(w.db, Row("c", f, false, {}, "20040101"));
  w.part.InitListViews();
  w.part.FoldersLoad(f, 0, true, false);
  folders::ListView* list = w.part.lvFolders;
  QHeaderView* header = list->header();
  auto clickHeader = [&](int section) {
    // A few pixels inside the section, because the border between two sections is the grip for
    // resizing and a click there would not sort.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
  };
  const QVariant tag = TagOf(list->topLevelItem(0));
  // The tag is an int after a load and a string after a sort. Code that reads tags has to convert
  // with toInt or toString and not depend on the stored type.
  ASSERT_EQ(tag.typeId(), QMetaType::Int);
  // The loaded list is already in ascending name order, so the first click on the name column
  // sorts down.
  clickHeader(0);
  EXPECT_EQ(w.listTexts(list), (QStringList{"c", "b", "a"}));
  EXPECT_TRUE(w.part.IsSortedMode(list));
  EXPECT_EQ(TagOf(list->topLevelItem(2)), QVariant(tag.toString()));
  clickHeader(0);
  EXPECT_EQ(w.listTexts(list), (QStringList{"a", "b", "c"}));
  clickHeader(2);  // another column sorts up
  EXPECT_EQ(w.listTexts(list), (QStringList{"c", "b", "a"}));
  // After sorting by date the cell shows the plain date text again, without the DT of its key and
  // without padding.
  EXPECT_EQ(list->topLevelItem(0)->text(2), list->topLevelItem(0)->text(2).trimmed());
  EXPECT_FALSE(list->topLevelItem(0)->text(2).startsWith("DT"));
  g_bOccupied = true;  // busy: the click is ignored
  clickHeader(0);
  g_bOccupied = false;
  EXPECT_EQ(w.listTexts(list), (QStringList{"c", "b", "a"}));
  w.part.FoldersLoad(f, 0, true, false);
  // A reload brings back the folder's own order and with it ends the sorted mode.
  EXPECT_FALSE(w.part.IsSortedMode(list));

  w.part.SelectTab(2);
  EXPECT_TRUE(w.part.txtNoResult->isVisible());
  // An empty search list shows the notice and allows a single selection; with hits in it the mode
  // is extended selection, as the next test shows.
  EXPECT_EQ(w.part.lvSearchResults->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_TRUE(w.status[2].last().startsWith("0"));
  w.part.SelectTab(1);
  EXPECT_FALSE(w.part.txtNoResult->isVisible());
  EXPECT_TRUE(w.status[1].last().endsWith("\\F"));
  EXPECT_TRUE(w.status[2].last().startsWith("3"));
}

// Rows added to or taken from the list on show bring the count (and, on
// the search tab, the notice) up to date without a tab switch or a reload.
TEST(ListPanes, TheCountFollowsRowsAddedAndRemoved) {
  Window w;
  const auto f = AddFolder(w.db, "F");
  Add(w.db, Row("a", f, false, {}, "20040101"));
  Add(w.db, Row("b", f, false, {}, "20040102"));
  w.part.InitListViews();
  w.part.FoldersLoad(f, 0, true, false);
  ASSERT_EQ(w.status[2].last(), "2 Document(s)");
  const auto shows = [&](const QString& text) {
    // The count may follow a change later, through the event loop. The wait ends as soon as the
    // text matches; the 20 seconds are an upper limit for a slow machine.
    return QTest::qWaitFor([&] { return w.status[2].last() == text; }, 20000);
  };
  folders::ListView* docs = w.part.lvFolders;
  // These rows go straight into the list without a document in the archive: the count comes from
  // the rows in the list, not from a query.
  folders::AddKeyedItem(docs, nullptr, QStringLiteral("PK9001"), QStringLiteral("copy 1"));
  folders::AddKeyedItem(docs, nullptr, QStringLiteral("PK9002"), QStringLiteral("copy 2"));
  EXPECT_TRUE(shows("4 Document(s)"));
  docs->takeTopLevelItem(0);
  EXPECT_TRUE(shows("3 Document(s)"));

  // The search tab: its list counts now, the documents' list no longer.
  w.part.SelectTab(2);
  // Read without waiting: a switch of tab sets the count at once, unlike a change of rows.
  EXPECT_EQ(w.status[2].last(), "0 Document(s)");
  EXPECT_TRUE(w.part.txtNoResult->isVisible());
  w.addHit(QStringLiteral("PK9003"), 9003, QStringLiteral("hit"));
  EXPECT_TRUE(shows("1 Document(s)"));
  EXPECT_FALSE(w.part.txtNoResult->isVisible());
  EXPECT_EQ(w.part.lvSearchResults->selectionMode(), QAbstractItemView::ExtendedSelection);
  // A row for the hidden document list must not disturb the count of the search tab. It appears
  // after the switch back: 2 loaded, 2 added, 1 taken and this one make 4.
  folders::AddKeyedItem(docs, nullptr, QStringLiteral("PK9004"), QStringLiteral("copy 3"));
  w.part.lvSearchResults->takeTopLevelItem(0);
  EXPECT_TRUE(shows("0 Document(s)"));
  EXPECT_TRUE(w.part.txtNoResult->isVisible());
  EXPECT_EQ(w.part.lvSearchResults->selectionMode(), QAbstractItemView::SingleSelection);
  w.part.SelectTab(1);
  EXPECT_EQ(w.status[2].last(), "4 Document(s)");
}

// Widths in the registry may hold anything. Too small or too large a value must still give a
// column that can be seen and gripped, here from 16 up to 4000 pixels.
TEST(ListPanes, OddStoredWidthsGiveUsableColumnsAndMissingOnesAreWritten) {
  const QString key = QString::fromLatin1(Registry::kSettingsKey) + "\\Geometry";
  // Written before InitListViews runs, as that is where the stored widths are turned into columns.
  Registry::SetDWORD(HKEY_CURRENT_USER, key, "a", -5000);
  Registry::SetDWORD(HKEY_CURRENT_USER, key, "l", 99999999);
  Window w;
  w.part.InitListViews();
  EXPECT_GE(w.part.lvFolders->columnWidth(0), 16);
  EXPECT_LE(w.part.lvFolders->columnWidth(1), 4000);
  // The test stores nothing under this name; the 1000 is the default that is written when a width
  // is missing.
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, key, "b"), 1000);
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(w.part.lvFake->columnWidth(c), w.part.lvSearchResults->columnWidth(c));
}

}  // namespace

namespace {

// The archive's content is overwritten while the part is using it. The load must stop at the first
// error with one box and one log entry and call formDeinitialise once, without a second report
// from a later read.
TEST(FolderLoad, AFileThatIsNoDatabaseShutsTheProgramDown) {
  Window w;
  const auto f = AddFolder(w.db, "F");
  int deinitialised = 0;
  w.part.hooks.formDeinitialise = [&] { ++deinitialised; };
  {
    // In its own block so that the file is flushed and closed before the load reads it. ReadWrite
    // does not truncate: the first 4096 bytes are replaced, and any rest stays.
    QFile file(w.path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(QByteArray(4096, 'x'));
  }
  MessageBoxAnswerer answerer;
  ColourLog log;
  w.part.FoldersLoad(f, 0, true, false);
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_TRUE(answerer.boxes()[0].text.contains("3343"));
  EXPECT_TRUE(log.has("Database Error 3343", LOG_ERROR));
  EXPECT_EQ(deinitialised, 1);
}

}  // namespace

namespace {

TEST(ListSelection, SelectAllStoredFirstAndTheCurrentDocument) {
  Window w;
  QList<bool> viewer;
  // Records each request to show or hide the viewer. Every part of the test clears the list after
  // its load, so that the load's own requests are not counted.
  w.part.hooks.showViewer = [&](bool show) { viewer << show; };
  const auto empty = AddFolder(w.db, "E");
  const auto one = AddFolder(w.db, "O");
  const auto only = Add(w.db, Row("only", one));
  const auto stored = AddFolder(w.db, "S");
  const auto file = Add(w.db, Row("a file", stored, false, "FFSTR_PDF"));
  const auto pic = Add(w.db, Row("b pic", stored));

  w.part.FoldersLoad(empty, 0, true, false);
  viewer.clear();
  QTest::keyClick(w.part.lvFolders, Qt::Key_A, Qt::ControlModifier);
  // Select all in an empty list finds nothing to show, so the viewer is hidden.
  EXPECT_EQ(viewer, QList<bool>{false});

  w.part.FoldersLoad(one, 0, true, false);
  w.part.lvFolders->clearSelection();
  viewer.clear();
  QTest::keyClick(w.part.lvFolders, Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(viewer.isEmpty());  // shown, not hidden
  EXPECT_EQ(w.part.lvFolders->selectedItems().size(), 1);
  EXPECT_EQ(w.part.GetCurrentDocumentId(), only);

  // A stored file first: the viewer is emptied and hidden, nothing selected.
  w.part.FoldersLoad(stored, 0, true, false);
  w.part.lvFolders->clearSelection();
  viewer.clear();
  w.pictures.clear();
  // Positions count from 1: 1 is the PDF and 2 the picture. A stored file has no picture, so the
  // viewer is asked to load id 0, which empties it.
  w.part.SelectListItem(1, false);
  EXPECT_EQ(w.pictures, QList<std::int32_t>{0});
  EXPECT_EQ(viewer, QList<bool>{false});
  EXPECT_TRUE(w.part.lvFolders->selectedItems().isEmpty());
  w.part.SelectListItem(2, false);
  EXPECT_EQ(w.part.GetCurrentDocumentId(), pic);
  // When this hook gives an id it goes before the selected row: the picture is still selected, yet
  // the file's id is returned.
  w.part.hooks.multiPageHeadId = [file] { return file; };
  EXPECT_EQ(w.part.GetCurrentDocumentId(), file);
}

}  // namespace

namespace {

// A folder of n documents named "Doc 00000".. in a shuffled order, dated by
// the remainder of the number by 28; returns the folder.
std::int32_t AddManyDocuments(dao::Database& db, int n) {
  const std::int32_t f = AddFolder(db, "Many");
  // One transaction around all inserts; committed one by one, 100000 rows would take far longer.
  db.beginTrans();
  for (int i = 0; i < n; ++i) {
    // Walks through the numbers in steps of 7919, a prime. As long as n is not a multiple of it,
    // each number from 0 to n - 1 comes up once: with 100000, i = 1 gives 7919 and i = 13 gives
    // 2947. The product is taken in 64 bits, as an int would overflow for i above about 271000.
    const int number = int((std::int64_t(i) * 7919) % n);
    db.execute("INSERT INTO Folders (Name, Parent, IsFolder, Date, Page) VALUES (?1, ?2, 0, ?3, 1)",
               {QStringLiteral("Doc %1").arg(number, 6, 10, QChar('0')), f,
                QStringLiteral("200401%1").arg(1 + number % 28, 2, 10, QChar('0'))});
  }
  db.commitTrans();
  return f;
}

}  // namespace

// Loads, sorts and reloads a very large folder and checks after each step that the key index, the
// tags and the row order still agree.
TEST(ListSize, AHundredThousandRowsKeepTheirKeysTagsAndSort) {
  Window w;
  constexpr int kRows = 100000;
  const std::int32_t f = AddManyDocuments(w.db, kRows);
  w.part.InitListViews();
  w.part.FoldersLoad(f, 0, true, false);
  folders::ListView* list = w.part.lvFolders;
  ASSERT_EQ(list->topLevelItemCount(), kRows);
  EXPECT_EQ(folders::KeysOf(list).size(), kRows);
  EXPECT_TRUE(w.status[2].last().startsWith("100000"));

  // Every item is found by its key and carries its row id as its Tag; the
  // folder's order is the names'.
  auto checkKeysAndOrder = [&](bool ascending) {
    QString previous;
    for (int i = 0; i < kRows; ++i) {
      folders::ListRow* item = list->topLevelItem(i);
      const std::int32_t id = folders::lvSubstractIDFromKey(KeyOf(item));
      ASSERT_GT(id, 0) << i;
      // Goes from the key to the id and back through the index, which must return this very item
      // and not another row with the same id.
      ASSERT_EQ(folders::GetListItem(folders::KeysOf(list), id), item) << i;
      // Compared as text because the tag is an int after the load and a string after a sort.
      ASSERT_EQ(TagOf(item).toString(), QString::number(id)) << i;
      if (i > 0) {
        // Strict comparison: the names are all different, so an equal neighbour would mean a row
        // listed twice.
        ASSERT_TRUE(ascending ? previous < item->text(0) : previous > item->text(0)) << i;
      }
      previous = item->text(0);
    }
  };
  checkKeysAndOrder(true);
  const std::int32_t firstId = TagOf(list->topLevelItem(0)).toInt();
  EXPECT_EQ(list->topLevelItem(0)->text(0), "Doc 000000");

  // Columns count from 1 in this call, so 3 below is the date, whose cell has index 2.
  w.part.lvFolders_ColumnClick(1);  // the first click on the name sorts down
  EXPECT_TRUE(w.part.IsSortedMode(list));
  EXPECT_EQ(list->topLevelItem(kRows - 1)->text(0), "Doc 000000");
  checkKeysAndOrder(false);

  w.part.lvFolders_ColumnClick(3);  // by date, up: the 1st of January first
  // Days run from 1 to 28, so the first and last rows must carry 20040101 and 20040128. Thousands
  // of rows share each date, and no order among those is checked.
  EXPECT_EQ(KeyOf(list->topLevelItem(0), 2), "DT20040101");
  EXPECT_EQ(KeyOf(list->topLevelItem(kRows - 1), 2), "DT20040128");

  // Opened again with a document asked for: that one is selected and shown.
  w.part.FoldersLoad(f, firstId, true, false);
  ASSERT_EQ(list->topLevelItemCount(), kRows);
  EXPECT_EQ(folders::KeysOf(list).size(), kRows);
  EXPECT_FALSE(w.part.IsSortedMode(list));
  ASSERT_NE(list->currentItem(), nullptr);
  EXPECT_EQ(TagOf(list->currentItem()).toInt(), firstId);
  EXPECT_EQ(w.pictures.last(), firstId);
}
