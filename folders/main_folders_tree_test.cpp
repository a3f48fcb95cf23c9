// The folder tree beside another program on the same archive: folders it
// makes, deletes, renames or moves between the user's clicks. The other
// program is a second connection to the archive's file, and for the main
// case a process of its own.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>

#include "folders/folders_test_util.h"
#include "folders/main_folders.h"
#include "folders/shown_part_test_util.h"
#include "folders/view_keys.h"
#include "foundations/sub_class.h"
#include "testsupport/child_test.h"
#include "testsupport/message_box_answerer.h"

namespace {

using folders::KeyOf;
using folders::TagOf;
using folderstest::Add;
using folderstest::AddFolder;
using folderstest::Row;
using testsupport::MessageBoxAnswerer;

const QString kGone = QStringLiteral("This element no longer exists. It has most likely been deleted.");

// The folder part on a client area over a real archive.
struct Window {
  QString path = folderstest::MakeArchivePath();
  dao::Database db = folderstest::OpenArchive(path);
  QWidget client;
  folders::MainFolders part{&client};
  QStringList status[3];

  Window() {
    part.hooks.database = [this] { return &db; };
    part.hooks.setStatusText = [this](int panel, const QString& text) { status[panel] << text; };
    folderstest::ShowPart(client, part);
  }
  QTreeWidgetItem* node(std::int32_t id) { return folders::GetNode(part.tvFolders, id); }
  // The texts of a node's children; "-" stands for the placeholder.
  QStringList children(std::int32_t id) {
    QStringList out;
    QTreeWidgetItem* n = node(id);
    for (int i = 0; n && i < n->childCount(); ++i)
      out << (folders::IsPlaceholderKey(KeyOf(n->child(i))) ? QStringLiteral("-")
                                                             : n->child(i)->text(0));
    return out;
  }
  QStringList listed() {
    QStringList out;
    for (int i = 0; i < part.lvFolders->topLevelItemCount(); ++i)
      out << part.lvFolders->topLevelItem(i)->text(0);
    return out;
  }
  // A left click on the node's text, as the user opens a folder.
  void click(std::int32_t id) {
    QTreeWidget* tv = part.tvFolders;
    ASSERT_NE(node(id), nullptr);
    tv->scrollToItem(node(id));
    QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, tv->visualItemRect(node(id)).center());
  }
  // A left click on the node's expand button.
  void toggle(std::int32_t id) {
    QTreeWidget* tv = part.tvFolders;
    ASSERT_NE(node(id), nullptr);
    tv->scrollToItem(node(id));
    const QRect r = tv->visualItemRect(node(id));
    QTest::mouseClick(tv->viewport(), Qt::LeftButton, {},
                      QPoint(r.left() - tv->indentation() / 2, r.center().y()));
  }
};

// The other program in a process of its own: it changes the archive named
// by SORTAVO_OTHER_ARCHIVE as SORTAVO_OTHER_CHANGE says ("make <parent>
// <name>" prints "made <id>"; "delete <id> ..." deletes those rows).
TEST(TreeOfAnotherProgram, DISABLED_ChangesTheArchive) {
  const QString path = qEnvironmentVariable("SORTAVO_OTHER_ARCHIVE");
  const QStringList change = qEnvironmentVariable("SORTAVO_OTHER_CHANGE").split(QLatin1Char(' '));
  ASSERT_FALSE(path.isEmpty());
  ASSERT_GE(change.size(), 2);
  dao::Database db = folderstest::OpenArchive(path);
  if (change[0] == "make") {
    ASSERT_GE(change.size(), 3);
    const std::int32_t id = AddFolder(db, change.mid(2).join(QLatin1Char(' ')), change[1].toInt());
    std::printf("made %d\n", id);
  } else {
    ASSERT_EQ(change[0], "delete");
    for (const QString& id : change.mid(1))
      db.execute(QStringLiteral("DELETE FROM Folders WHERE ID = ?1"), {id.toInt()});
  }
}

std::int32_t inAnotherProcess(const QString& archive, const QString& change) {
  const testsupport::ChildResult child =
      testsupport::runChildTest(QStringLiteral("TreeOfAnotherProgram.DISABLED_ChangesTheArchive"),
                                60000,
                                {"SORTAVO_OTHER_ARCHIVE=" + archive, "SORTAVO_OTHER_CHANGE=" + change});
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
  const QRegularExpressionMatch made = QRegularExpression(QStringLiteral("made (\\d+)")).match(child.output);
  return made.hasMatch() ? made.captured(1).toInt() : 0;
}

// The user's folder P is open and expanded; another process makes a folder
// in it whose name sorts after the one there. Collapsed and expanded again
// with the mouse, P shows it; a folder made in the other open branch shows
// when that folder is opened, and a folder it deletes leaves on a click.
// The branch the user expanded beside P stays expanded throughout.
TEST(TreeOfAnotherProgram, FoldersOfAnotherProcessShowOnExpandAndOpenAndLeaveOnClick) {
  Window w;
  const auto p = AddFolder(w.db, "P");
  AddFolder(w.db, "A", p);
  const auto q = AddFolder(w.db, "Q");
  const auto qa = AddFolder(w.db, "Qa", q);
  AddFolder(w.db, "deep", qa);
  w.part.FoldersLoad(0, 0, true, false);
  w.toggle(q);
  w.toggle(qa);
  w.click(p);
  w.toggle(p);
  ASSERT_EQ(w.part.GetParent(), p);
  ASSERT_TRUE(w.node(p)->isExpanded());
  ASSERT_EQ(w.children(p), QStringList{"A"});

  const auto z = inAnotherProcess(w.path, QStringLiteral("make %1 Z").arg(p));
  ASSERT_GT(z, 0);
  w.toggle(p);
  EXPECT_FALSE(w.node(p)->isExpanded());
  w.toggle(p);
  EXPECT_TRUE(w.node(p)->isExpanded());
  EXPECT_EQ(w.children(p), (QStringList{"A", "Z"}));
  EXPECT_TRUE(w.node(q)->isExpanded());
  EXPECT_TRUE(w.node(qa)->isExpanded());
  EXPECT_EQ(w.children(qa), QStringList{"deep"});

  // Opened by a click, Q reads its branch as it is now.
  inAnotherProcess(w.path, QStringLiteral("make %1 Qb").arg(q));
  w.click(q);
  EXPECT_EQ(w.part.GetParent(), q);
  EXPECT_EQ(w.children(q), (QStringList{"Qa", "Qb"}));
  EXPECT_TRUE(w.node(qa)->isExpanded());

  // Deleted there, Z says so on a click and leaves; the list stays on Q.
  inAnotherProcess(w.path, QStringLiteral("delete %1").arg(z));
  MessageBoxAnswerer answerer;
  w.click(z);
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].text, kGone);
  EXPECT_EQ(w.node(z), nullptr);
  EXPECT_EQ(w.children(p), QStringList{"A"});
  EXPECT_EQ(w.part.GetParent(), q);
  EXPECT_EQ(w.part.tvFolders->currentItem(), w.node(q));
  EXPECT_FALSE(g_bInputLock[1]);
}

// A click on the node of the folder on show, the top level's too, opens it
// anew: the document list and the branch as the archive holds them now.
TEST(TreeOfAnotherProgram, AClickOnTheFolderOnShowReadsItsBranch) {
  Window w;
  const auto a = AddFolder(w.db, "A");
  Add(w.db, Row("at the top"));
  w.part.FoldersLoad(0, 0, true, false);
  ASSERT_EQ(w.children(0), QStringList{"A"});
  ASSERT_EQ(w.part.lvFolders->topLevelItemCount(), 1);
  std::int32_t made = 0;
  {
    dao::Database other = folderstest::OpenArchive(w.path);
    made = AddFolder(other, "B");
    AddFolder(other, "in A", a);
    Add(other, Row("filed by the other"));
  }
  w.click(0);
  EXPECT_EQ(w.children(0), (QStringList{"A", "B"}));
  EXPECT_EQ(w.children(a), QStringList{"-"});
  ASSERT_EQ(w.part.lvFolders->topLevelItemCount(), 2);
  EXPECT_EQ(w.part.lvFolders->topLevelItem(0)->text(0), "at the top");
  EXPECT_EQ(w.part.lvFolders->topLevelItem(1)->text(0), "filed by the other");
  EXPECT_EQ(w.part.tvFolders->currentItem(), w.node(0));

  w.click(made);
  AddFolder(w.db, "in B", made);
  {
    dao::Database other = folderstest::OpenArchive(w.path);
    other.execute("UPDATE Folders SET Name = 'Bee' WHERE ID = ?1", {made});
  }
  w.click(made);
  EXPECT_EQ(w.node(made)->text(0), "Bee");
  EXPECT_EQ(w.children(made), QStringList{"in B"});
  EXPECT_EQ(w.part.tvFolders->currentItem(), w.node(made));
}

// A folder another program deleted, its node beside the folder on show:
// a click or its expand button says so and the node leaves with the nodes
// below it; the list, the location and the highlight stay on the folder
// on show. A collapse says so too.
TEST(TreeOfAnotherProgram, ADeletedFolderLeavesOnClickExpandAndCollapse) {
  Window w;
  const auto a = AddFolder(w.db, "A");
  const auto a1 = AddFolder(w.db, "A1", a);
  const auto b = AddFolder(w.db, "B");
  const auto b1 = AddFolder(w.db, "B1", b);
  const auto b1x = AddFolder(w.db, "B1x", b1);
  const auto c = AddFolder(w.db, "C");
  const auto c1 = AddFolder(w.db, "C1", c);
  AddFolder(w.db, "C1x", c1);
  const auto on = AddFolder(w.db, "On show");
  Add(w.db, Row("letter", on));
  w.part.FoldersLoad(a, 0, true, false);
  w.part.FoldersLoad(b, 0, true, false);
  w.part.FoldersLoad(c1, 0, true, false);
  w.toggle(c1);
  ASSERT_TRUE(w.node(c1)->isExpanded());
  w.part.FoldersLoad(on, 0, true, false);
  ASSERT_TRUE(w.node(c1)->isExpanded());
  ASSERT_EQ(w.children(b1), QStringList{"-"});
  {
    dao::Database other = folderstest::OpenArchive(w.path);
    for (auto id : {a1, b1, b1x, c1}) other.execute("DELETE FROM Folders WHERE ID = ?1", {id});
  }
  struct Case {
    const char* how;
    std::int32_t id;
    std::function<void()> act;
  } cases[] = {
      {"click", a1, [&] { w.click(a1); }},
      {"expand button", b1, [&] { w.toggle(b1); }},
      {"collapse button", c1, [&] { w.toggle(c1); }},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.how);
    MessageBoxAnswerer answerer;
    const int statuses = int(w.status[1].size());
    cs.act();
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].text, kGone);
    EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(w.node(cs.id), nullptr);
    EXPECT_EQ(w.part.GetParent(), on);
    EXPECT_EQ(w.listed(), QStringList{"letter"});
    EXPECT_EQ(w.part.LocationText(), "\\On show");
    EXPECT_EQ(w.part.tvFolders->currentItem(), w.node(on));
    EXPECT_EQ(int(w.status[1].size()), statuses);  // the status bar had nothing new to say
    EXPECT_FALSE(w.part.m_bMayExpand);
  }
  EXPECT_EQ(w.children(a), QStringList{});
  EXPECT_EQ(w.children(b), QStringList{});
  EXPECT_EQ(w.node(b1x), nullptr);
  EXPECT_EQ(w.children(c), QStringList{});
  // The folder that stands opens as ever, without a word.
  MessageBoxAnswerer answerer;
  w.click(b);
  EXPECT_TRUE(answerer.boxes().isEmpty());
  EXPECT_EQ(w.part.GetParent(), b);
}

// The folder on show, or one above it, went in the other program: the
// node that went leaves with those above it that went too, and the list
// shows the nearest folder above the one on show that stands (the same
// folder when it was moved out first), with its location in the status
// bar.
TEST(TreeOfAnotherProgram, TheFolderOnShowGoneOpensTheNearestFolderAboveThatStands) {
  struct Case {
    const char* what;
    QStringList deleted;  // of A, B, C, D (D in C in B in A)
    bool dMovedToTop;     // D goes to the top level before
    const char* clicked;
    const char* opens;    // the folder on show afterwards, "" for the top level
    const char* location;
    const char* leaves;   // the highest node that leaves
  } cases[] = {
      {"the folder on show", {"D"}, false, "D", "C", "\\A\\B\\C", "D"},
      {"it and its parent, clicked on itself", {"C", "D"}, false, "D", "B", "\\A\\B", "C"},
      {"it and its parent, clicked on the parent", {"C", "D"}, false, "C", "B", "\\A\\B", "C"},
      {"moved out first, its former parent went", {"C"}, true, "C", "D", "\\D", "C"},
      {"everything", {"A", "B", "C", "D"}, false, "B", "", "\\", "A"},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    Window w;
    QMap<QString, std::int32_t> id{{"", 0}};
    std::int32_t parent = 0;
    for (const char* name : {"A", "B", "C", "D"}) {
      id[name] = parent = AddFolder(w.db, name, parent);
      Add(w.db, Row(QStringLiteral("in %1").arg(name), parent));
    }
    const auto other = AddFolder(w.db, "Other");
    w.part.FoldersLoad(other, 0, true, false);
    w.part.FoldersLoad(id["D"], 0, true, false);
    ASSERT_EQ(w.part.LocationText(), "\\A\\B\\C\\D");
    {
      dao::Database db = folderstest::OpenArchive(w.path);
      if (cs.dMovedToTop) folderstest::SetParent(db, id["D"], 0);
      for (const QString& name : cs.deleted)
        db.execute("DELETE FROM Folders WHERE ID = ?1 OR Parent = ?1 AND NOT IsFolder", {id[name]});
    }
    MessageBoxAnswerer answerer;
    w.click(id[cs.clicked]);
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].text, kGone);
    EXPECT_EQ(w.node(id[cs.leaves]), nullptr);
    EXPECT_NE(w.node(other), nullptr);
    const std::int32_t opens = id[cs.opens];
    EXPECT_EQ(w.part.GetParent(), opens);
    EXPECT_EQ(w.part.LocationText(), cs.location);
    ASSERT_FALSE(w.status[1].isEmpty());
    EXPECT_TRUE(w.status[1].last().endsWith(cs.location)) << w.status[1].last().toStdString();
    EXPECT_EQ(w.listed(), opens ? QStringList{QStringLiteral("in %1").arg(cs.opens)} : QStringList{});
    ASSERT_NE(w.node(opens), nullptr);
    EXPECT_EQ(w.part.tvFolders->currentItem(), w.node(opens));
    if (cs.dMovedToTop) {
      EXPECT_EQ(w.node(opens)->parent(), w.node(0));
    }
  }
}

// Renamed or moved by the other program, a folder is read as it is now
// when it is opened: its node takes its name and its place, and the
// branches the user expanded beside it stay expanded.
TEST(TreeOfAnotherProgram, RenamedAndMovedFoldersAreReadAsTheyAreNow) {
  Window w;
  const auto a = AddFolder(w.db, "A");
  const auto a1 = AddFolder(w.db, "A1", a);
  const auto a2 = AddFolder(w.db, "A2", a);
  const auto inner = AddFolder(w.db, "inner", a1);
  const auto b = AddFolder(w.db, "B");
  const auto b1 = AddFolder(w.db, "B1", b);
  AddFolder(w.db, "under B1", b1);
  const auto c = AddFolder(w.db, "C");
  w.part.FoldersLoad(0, 0, true, false);
  w.toggle(a);
  w.toggle(a1);
  w.toggle(b);
  w.toggle(b1);
  w.click(c);
  ASSERT_EQ(w.children(a), (QStringList{"A1", "A2"}));
  ASSERT_EQ(w.children(b1), QStringList{"under B1"});
  {
    dao::Database other = folderstest::OpenArchive(w.path);
    other.execute("UPDATE Folders SET Name = 'A0' WHERE ID = ?1", {a2});
    folderstest::SetParent(other, b1, a);
  }
  w.click(a);
  EXPECT_EQ(w.children(a), (QStringList{"A0", "A1", "B1"}));
  EXPECT_EQ(w.children(b), QStringList{});
  // The moved branch keeps what was loaded and expanded in it.
  EXPECT_TRUE(w.node(b1)->isExpanded());
  EXPECT_EQ(w.children(b1), QStringList{"under B1"});
  EXPECT_TRUE(w.node(a1)->isExpanded());
  w.click(a2);
  EXPECT_EQ(w.part.LocationText(), "\\A\\A0");

  // The folder clicked itself renamed, and one moved under another.
  {
    dao::Database other = folderstest::OpenArchive(w.path);
    other.execute("UPDATE Folders SET Name = 'Alpha' WHERE ID = ?1", {a});
    folderstest::SetParent(other, c, b);
  }
  w.click(a);
  EXPECT_EQ(w.node(a)->text(0), "Alpha");
  EXPECT_EQ(w.part.LocationText(), "\\Alpha");
  w.click(c);
  EXPECT_EQ(w.part.GetParent(), c);
  EXPECT_EQ(w.part.LocationText(), "\\B\\C");
  ASSERT_NE(w.node(c), nullptr);
  EXPECT_EQ(w.node(c)->parent(), w.node(b));
  EXPECT_EQ(w.part.tvFolders->currentItem(), w.node(c));
  EXPECT_TRUE(w.node(a1)->isExpanded());

  // A folder moved up out of one deleted: it is there, the other is not.
  {
    dao::Database other = folderstest::OpenArchive(w.path);
    folderstest::SetParent(other, inner, a);
    other.execute("DELETE FROM Folders WHERE ID = ?1", {a1});
  }
  w.click(a);
  EXPECT_EQ(w.children(a), (QStringList{"A0", "B1", "inner"}));
  EXPECT_EQ(w.node(a1), nullptr);
}

// A click on a search hit highlights the hit's folder; back on the
// Documents tab the tree highlights the folder the list shows.
TEST(TreeOfAnotherProgram, TheDocumentsTabHighlightsTheFolderTheListShows) {
  Window w;
  const auto x = AddFolder(w.db, "X");
  const auto y = AddFolder(w.db, "Y", x);
  const auto doc = Add(w.db, Row("doc", y));
  const auto shown = AddFolder(w.db, "Shown");
  Add(w.db, Row("here", shown));
  w.part.FoldersLoad(shown, 0, true, false);
  folders::ListRow* hit = folders::AddKeyedItem(w.part.lvSearchResults, nullptr,
                                                QStringLiteral("PK%1").arg(doc), "doc");
  folders::SetTag(hit, 0, doc);
  QTabBar* tabs = w.part.tsListView;
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  ASSERT_EQ(w.part.lvActiveRef, w.part.lvSearchResults);
  folders::ListView* list = w.part.lvSearchResults;
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->topLevelItem(0)).center());
  ASSERT_EQ(w.part.tvFolders->currentItem(), w.node(y));

  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
  EXPECT_EQ(w.part.lvActiveRef, w.part.lvFolders);
  EXPECT_EQ(w.listed(), QStringList{"here"});
  EXPECT_EQ(w.part.tvFolders->currentItem(), w.node(shown));
  EXPECT_TRUE(w.node(shown)->isSelected());
}

}  // namespace
