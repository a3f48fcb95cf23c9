#include "editing/move_selection.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "folders/folders_test_util.h"
#include "foundations/test_colour_log.h"
#include "foundations/program_state/occupied.h"
#include "testsupport/message_box_answerer.h"

namespace editing {
namespace {

using folderstest::AddFolder;
using folderstest::ValueOf;
using testsupport::MessageBoxAnswerer;

std::int32_t ParentOf(dao::Database& db, std::int32_t id) {
  const QVariant p = ValueOf(db, id, "Parent");
  return p.isNull() ? 0 : p.toInt();
}

// The main window as far as the move sees it: a tree and a list, and a
// record of what it was asked to do.
struct Main {
  explicit Main(dao::Database* db) : db(db) {
    tree = new QTreeWidget(&window);
    list = new QTreeWidget(&window);
    window.show();
  }
  MoveHooks hooks() {
    MoveHooks h;
    h.mainWindow = &window;
    h.mainDatabase = [this] { return db; };
    h.setOccupied = [this](bool o, bool f) { occupied.append({o, f}); };
    h.setBusyPointer = [this](bool b) { pointer.append(b); };
    h.listHasFocus = &listFocus;
    h.treeHasFocus = &treeFocus;
    h.activeControl = [this] { return focus; };
    h.viewerShowsDocument = [this] { return viewerShows; };
    h.treeSelectedKey = [this] { return treeKey; };
    h.tvFolders = tree;
    h.lvActiveRef = [this] { return list; };
    h.activeIsSearchResults = [] { return false; };
    h.selectedItems = [this] { return selected; };
    h.repairTreeAfterFolderMove = [this](std::int32_t s, std::int32_t d) { repaired.append({s, d}); };
    h.removeListItem = [this](const QString& k) { removed.append(k); };
    h.reloadTreeBranch = [this](std::int32_t d) { reloaded.append(d); };
    h.currentFolder = [] { return 0; };
    h.showFirstListItem = [this] { ++shownFirst; };
    return h;
  }
  dao::Database* db;
  QWidget window;
  QTreeWidget* tree = nullptr;
  QTreeWidget* list = nullptr;
  MoveFocus focus = MoveFocus::List;
  bool listFocus = false, treeFocus = false, viewerShows = false;
  QString treeKey;
  QList<MoveListItem> selected;
  QList<QPair<bool, bool>> occupied;
  QList<bool> pointer;
  QList<QPair<std::int32_t, std::int32_t>> repaired;
  QStringList removed;
  QList<std::int32_t> reloaded;
  int shownFirst = 0;
};

TEST(MoveSelection, OpensTheChooserOnlyWithSomethingToMove) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t f = AddFolder(db, "F");
  struct Case {
    MoveFocus focus;
    QString treeKey;
    bool viewerShows;
    bool opens;
  };
  const Case cases[] = {
      {MoveFocus::List, "FK0", false, true},
      {MoveFocus::Tree, QString("FK%1").arg(f), false, true},
      {MoveFocus::Tree, "FK0", false, false},  // the root cannot move
      {MoveFocus::Other, "FK0", true, true},
      {MoveFocus::Other, "FK0", false, false},
      {MoveFocus::None, "FK0", true, false},
  };
  for (const Case& c : cases) {
    Main m(&db);
    m.focus = c.focus;
    m.treeKey = c.treeKey;
    m.viewerShows = c.viewerShows;
    MoveCommands moves(m.hooks());
    moves.MoveSelection();
    ASSERT_EQ(moves.Destination() != nullptr, c.opens) << int(c.focus) << qPrintable(c.treeKey);
    if (!c.opens) continue;
    frmDestination* d = moves.Destination();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->m_nFunctionToCall, 1);
    EXPECT_EQ(d->m_ctrlSource.data(), c.focus == MoveFocus::Tree ? static_cast<QWidget*>(m.tree) : m.list);
    EXPECT_EQ(m.occupied, (QList<QPair<bool, bool>>{{true, true}}));
    EXPECT_TRUE(d->parent() == nullptr);  // usable while the main window is disabled
  }
}

TEST(MoveSelection, ChooserMovesTheTreesFolder) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t a = AddFolder(db, "A");
  const std::int32_t b = AddFolder(db, "B", a);
  const std::int32_t d = AddFolder(db, "D");
  Main m(&db);
  m.focus = MoveFocus::Tree;
  m.treeKey = QString("FK%1").arg(a);
  MoveCommands moves(m.hooks());
  moves.MoveSelection();
  ASSERT_TRUE(moves.Destination());
  QPointer<frmDestination> chooser = moves.Destination();
  ColourLog log;
  ASSERT_TRUE(chooser->ShowFolder(d));
  chooser->cmdOk->click();
  EXPECT_EQ(ParentOf(db, a), d);
  EXPECT_EQ(ParentOf(db, b), a);
  EXPECT_TRUE(log.has(QString("Move [%1] to [%2]").arg(a).arg(d), LOG_INFO));
  EXPECT_EQ(m.repaired, (QList<QPair<std::int32_t, std::int32_t>>{{a, d}}));
  EXPECT_EQ(m.occupied.last(), qMakePair(false, true));
  EXPECT_EQ(m.pointer, (QList<bool>{true, false}));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(chooser.isNull());

  // Into its own subfolder: refused with a box, nothing moves.
  MoveCommands again(m.hooks());
  again.MoveSelection();
  ASSERT_TRUE(again.Destination()->ShowFolder(b));
  MessageBoxAnswerer boxes;
  again.Destination()->cmdOk->click();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text, "It is not possible to move to a subfolder.");
  EXPECT_EQ(boxes.boxes()[0].title, "Information...");
  EXPECT_TRUE(log.has("Cannot move subfolder!", LOG_ERROR));
  EXPECT_EQ(ParentOf(db, a), d);
  EXPECT_EQ(m.repaired.size(), 1);
}

TEST(MoveSelection, DroppedDocumentsMoveWithTheirPages) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t to = AddFolder(db, "To");
  const std::int32_t head = folderstest::Add(db, {"multi", 0, false, "MP[m]"});
  QList<std::int32_t> pages;
  for (int p = 2; p <= 3; ++p)
    pages.append(folderstest::Add(db, {"p", 0, false, "MC" + QString::number(head), "20040105", p}));
  const std::int32_t there = folderstest::Add(db, {"there", to});
  const std::int32_t sub = AddFolder(db, "Sub", to);
  Main m(&db);
  m.selected = {{QString("MK%1").arg(head), "multi", head, false},
                {QString("PK%1").arg(there), "there", there, false},
                {QString("FK%1").arg(to), "To", to, true}};
  MoveCommands moves(m.hooks());
  MessageBoxAnswerer boxes;
  EXPECT_FALSE(moves.DBMoveToFolder(sub));
  EXPECT_EQ(ParentOf(db, head), sub);
  for (std::int32_t p : pages) EXPECT_EQ(ParentOf(db, p), sub);
  EXPECT_EQ(ParentOf(db, there), sub);
  EXPECT_EQ(ParentOf(db, to), 0);  // into its own subfolder: refused
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(m.removed, (QStringList{QString("MK%1").arg(head), QString("PK%1").arg(there)}));
  EXPECT_EQ(m.reloaded, QList<std::int32_t>{sub});
  EXPECT_EQ(m.occupied, (QList<QPair<bool, bool>>{{false, true}}));
  EXPECT_EQ(m.shownFirst, 1);

  // Already in the destination: left alone, stays in the list, no message.
  Main again(&db);
  again.selected = {{QString("PK%1").arg(there), "there", there, false}};
  MoveCommands second(again.hooks());
  second.DBMoveToFolder(sub);
  EXPECT_TRUE(again.removed.isEmpty());
  EXPECT_EQ(boxes.boxes().size(), 1);
}

TEST(MoveSelection, AFailingMoveIsReportedAndFreesTheProgram) {
  const QString path = folderstest::MakeArchivePath();
  std::int32_t doc = 0, to = 0;
  {
    dao::Database w = folderstest::OpenArchive(path);
    to = AddFolder(w, "To");
    doc = folderstest::Add(w, {"doc"});
  }
  dao::Database db = folderstest::OpenArchive(path, true);
  Main m(&db);
  m.selected = {{QString("PK%1").arg(doc), "doc", doc, false}};
  MoveCommands moves(m.hooks());
  ColourLog log;
  MessageBoxAnswerer boxes;
  moves.DBMoveToFolder(to);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(boxes.boxes()[0].text.contains("3027"));
  EXPECT_EQ(ParentOf(db, doc), 0);
  EXPECT_TRUE(m.removed.isEmpty());
  EXPECT_EQ(m.pointer.last(), false);
  EXPECT_EQ(m.occupied.last(), qMakePair(false, true));
}

TEST(MoveSelection, CancellingTheChooserMovesNothing) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t a = AddFolder(db, "A");
  const std::int32_t d = AddFolder(db, "D");
  Main m(&db);
  m.focus = MoveFocus::Tree;
  m.treeKey = QString("FK%1").arg(a);
  MoveCommands moves(m.hooks());
  moves.MoveSelection();
  ASSERT_TRUE(moves.Destination()->ShowFolder(d));
  moves.Destination()->cmdCancel->click();
  EXPECT_EQ(ParentOf(db, a), 0);
  EXPECT_EQ(m.occupied.last(), qMakePair(false, true));
  EXPECT_TRUE(m.repaired.isEmpty());
}

TEST(MoveSelection, TheChooserStaysUsableWhileTheProgramIsBusy) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t d = AddFolder(db, "D");
  Main m(&db);
  MoveHooks h = m.hooks();
  h.setOccupied = [&m](bool o, bool f) { shell::SetOccupied(&m.window, o, f); };
  MoveCommands moves(h);
  moves.MoveSelection();
  ASSERT_TRUE(moves.Destination());
  EXPECT_TRUE(g_bOccupied);
  EXPECT_FALSE(shell::IsMainWindowEnabled(&m.window));
  frmDestination* chooser = moves.Destination();
  EXPECT_TRUE(chooser->isEnabled());
  EXPECT_TRUE(chooser->tvDest->isEnabled());
  ASSERT_TRUE(chooser->ShowFolder(d));
  EXPECT_EQ(chooser->lblInfo->text(), "\\D");
  chooser->cmdCancel->click();
  EXPECT_FALSE(g_bOccupied);
  EXPECT_TRUE(shell::IsMainWindowEnabled(&m.window));
}

}  // namespace
}  // namespace editing
