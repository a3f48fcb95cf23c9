/*
 * Runs MoveCommands on newly made archives with a small fake main window, whose hooks answer from
 * plain fields and record what the move asks for. A test sets the fields, starts the move either
 * through the chooser (MoveSelection, ShowFolder, a click on OK or Cancel) or as a drop
 * (DBMoveToFolder with a folder id), then checks the Parent values in the database and the
 * recorded requests. Main is declared before MoveCommands, because the hooks point into it and
 * must not outlive it.
 */
#include "editing/move_selection.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QSet>
#include <QTreeWidget>

#include "editing/raw_sql_for_tests.h"
#include "folders/folders_test_util.h"
#include "foundations/test_colour_log.h"
#include "foundations/program_state/occupied.h"
#include "testsupport/message_box_answerer.h"

namespace editing {
namespace {

using folderstest::AddFolder;
using folderstest::ValueOf;
using testsupport::MessageBoxAnswerer;

// A null Parent, which marks an item at the top level, reads as 0, so tests can compare it like an
// id.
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
  // The hooks capture this and the addresses of the focus flags, so the Main must stay where it is
  // while a MoveCommands holds them. Hooks not set here, such as entriesStand and
  // refreshSearchResults, are skipped by the move: the entries then count as still valid.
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
    h.activeIsSearchResults = [this] { return searchResults; };
    h.syncDocumentList = [this](const MoveListItem& item, std::int32_t d) {
      synced.append({item.key, d});
    };
    h.selectedItems = [this] { return selected; };
    h.repairTreeAfterFolderMove = [this](std::int32_t s, std::int32_t d) { repaired.append({s, d}); };
    h.removeListItem = [this](const QString& k) { removed.append(k); };
    h.reloadTreeBranch = [this](std::int32_t d) { reloaded.append(d); };
    // Folder 0 is the one on show, so a list move to a folder with another id ends by asking for
    // the first list item, unless it fails.
    h.currentFolder = [] { return 0; };
    h.showFirstListItem = [this] { ++shownFirst; };
    return h;
  }
  dao::Database* db;
  QWidget window;
  QTreeWidget* tree = nullptr;
  QTreeWidget* list = nullptr;
  MoveFocus focus = MoveFocus::List;
  bool listFocus = false, treeFocus = false, viewerShows = false, searchResults = false;
  QList<QPair<QString, std::int32_t>> synced;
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
  // The list case opens with nothing selected, as MoveSelection does not look for an empty
  // selection. The last case stays shut although the viewer shows a document, because the viewer
  // is asked only when the focus is Other.
  const Case cases[] = {
      {MoveFocus::List, "FK0", false, true},
      {MoveFocus::Tree, QString("FK%1").arg(f), false, true},
      {MoveFocus::Tree, "FK0", false, false},  // the root cannot move
      {MoveFocus::Other, "FK0", true, true},
      {MoveFocus::Other, "FK0", false, false},
      {MoveFocus::None, "FK0", true, false},
  };
  for (const Case& c : cases) {
    // A new Main for each case, since MoveSelection leaves the focus flags as they were for Other
    // and None; a list focus left from an earlier case would open the chooser there.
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

// Takes the folder road from start to end: the OK click reaches DBMoveToFolder(-1), which sees
// that the chooser's source is the tree and moves the folder named by the tree's key.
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
  // No event loop runs in the test, so the deferred deletion of the chooser has to be delivered by
  // hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(chooser.isNull());

  // Into its own subfolder: refused with a box, nothing moves.
  MoveCommands again(m.hooks());
  again.MoveSelection();
  ASSERT_TRUE(again.Destination()->ShowFolder(b));
  // In place before the click, because the box comes up while click() is still running.
  MessageBoxAnswerer boxes;
  again.Destination()->cmdOk->click();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text, "It is not possible to move to a subfolder.");
  EXPECT_EQ(boxes.boxes()[0].title, "Information...");
  EXPECT_TRUE(log.has("Cannot move subfolder!", LOG_ERROR));
  EXPECT_EQ(ParentOf(db, a), d);
  // The one entry is from the first move; a refused move does not ask for a tree repair.
  EXPECT_EQ(m.repaired.size(), 1);
}

// A drop passes the folder id straight in, so no chooser takes part. The three items cover a
// document with pages, a single picture already below To, and the folder To itself, whose refusal
// does not undo the others.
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
  // Only the release at the end is recorded; taking the program is MoveSelection's part, which a
  // drop skips.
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

// A failure between a document's head and its pages rolls that document
// back whole, on the drop and on the chooser, from the document list and
// from the search results; earlier items stay moved. From the document list
// the failure ends the move with one box; among search hits past the first
// it is stepped over.
TEST(MoveSelection, AFailureInsideADocumentRollsItBack) {
  struct Case {
    bool chooser;
    bool searchResults;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(QString("chooser %1 search %2").arg(c.chooser).arg(c.searchResults).toStdString());
    const QString path = folderstest::MakeArchivePath();
    dao::Database db = folderstest::OpenArchive(path);
    const std::int32_t from = AddFolder(db, "From");
    const std::int32_t to = AddFolder(db, "To");
    QList<std::int32_t> heads;
    QHash<std::int32_t, QList<std::int32_t>> pages;
    for (int d = 0; d < 3; ++d) {
      const std::int32_t head = folderstest::Add(db, {QString("doc %1").arg(d), from, false, "MP[d]"});
      heads.append(head);
      for (int p = 2; p <= 3; ++p)
        pages[head].append(
            folderstest::Add(db, {"p", from, false, "MC" + QString::number(head), "20040105", p}));
    }
    // The last page of the middle document cannot be moved, so the failure comes with a good
    // document on either side of it.
    editingtest::MakeStuck(path, pages[heads[1]].last());
    Main m(&db);
    m.searchResults = c.searchResults;
    // Appended in order, so document 0 is moved before the failing one; that success is what lets
    // search hits go on past the failure.
    for (std::int32_t h : heads) m.selected.append({QString("MK%1").arg(h), "doc", h, false});
    MoveCommands moves(m.hooks());
    MessageBoxAnswerer boxes;
    ColourLog log;
    if (c.chooser) {
      moves.MoveSelection();
      ASSERT_TRUE(moves.Destination());
      ASSERT_TRUE(moves.Destination()->ShowFolder(to));
      moves.Destination()->cmdOk->click();
    } else {
      moves.DBMoveToFolder(to);
    }
    // A set with one folder means that the head and its pages lie together; a split document would
    // give two.
    auto whereIs = [&](std::int32_t head) {
      QSet<std::int32_t> parents{ParentOf(db, head)};
      for (std::int32_t p : pages[head]) parents.insert(ParentOf(db, p));
      return parents;
    };
    EXPECT_EQ(whereIs(heads[0]), QSet<std::int32_t>{to});
    EXPECT_EQ(whereIs(heads[1]), QSet<std::int32_t>{from});  // never split
    // From the document list the loop breaks at document 1 and never tries document 2. Among
    // search hits document 0 has set pastFirstHit, so document 1 is skipped and document 2 still
    // moves.
    EXPECT_EQ(whereIs(heads[2]), QSet<std::int32_t>{c.searchResults ? to : from});
    QStringList removed{QString("MK%1").arg(heads[0])};
    if (c.searchResults) removed << QString("MK%1").arg(heads[2]);
    // The failure is rethrown only after the lists were updated, so document 0 leaves the list
    // even when the move ends early.
    EXPECT_EQ(m.removed, removed);
    EXPECT_EQ(boxes.boxes().size(), c.searchResults ? 0 : 1);
    EXPECT_EQ(m.pointer.last(), false);
    EXPECT_EQ(m.occupied.last(), qMakePair(false, true));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(moves.Destination());  // unloaded on every road
  }
}

// Search hits: a hit moved into the folder the document list shows is
// synchronised with that list; a hit already there stays listed; a hit
// whose row was deleted meanwhile leaves both lists and writes nothing.
TEST(MoveSelection, SearchHitsKeepTheDocumentListInStep) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t to = AddFolder(db, "To");
  const std::int32_t a = folderstest::Add(db, {"a"});
  const std::int32_t there = folderstest::Add(db, {"there", to});
  const std::int32_t gone = folderstest::Add(db, {"gone"});
  db.execute("DELETE FROM Folders WHERE ID = ?1", {gone});
  Main m(&db);
  m.searchResults = true;
  m.selected = {{QString("PK%1").arg(gone), "gone", gone, false},
                {QString("PK%1").arg(there), "there", there, false},
                {QString("PK%1").arg(a), "a", a, false}};
  // Counted after the delete, so an equal count later shows that the missing row was not written
  // again.
  const qint64 rows = db.openRecordset("SELECT COUNT(*) AS N FROM Folders").value("N").toLongLong();
  MoveCommands moves(m.hooks());
  moves.DBMoveToFolder(to);
  EXPECT_EQ(ParentOf(db, a), to);
  EXPECT_EQ(db.openRecordset("SELECT COUNT(*) AS N FROM Folders").value("N").toLongLong(), rows);
  EXPECT_EQ(m.removed, (QStringList{QString("PK%1").arg(gone), QString("PK%1").arg(a)}));
  // -1 asks only for the drop of the document list's copy. The hit already in To appears neither
  // here nor among the removed ones.
  EXPECT_EQ(m.synced, (QList<QPair<QString, std::int32_t>>{{QString("PK%1").arg(gone), -1},
                                                          {QString("PK%1").arg(a), to}}));
}

// A destination deleted while the chooser showed it, on the folder road and
// on the document road: nothing moves, the move is reported as failed once,
// and the program is free again.
TEST(MoveSelection, AVanishedDestinationIsAFailedMove) {
  for (const MoveFocus focus : {MoveFocus::Tree, MoveFocus::List}) {
    dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
    const std::int32_t a = AddFolder(db, "A");
    const std::int32_t d = AddFolder(db, "D");
    const std::int32_t doc = folderstest::Add(db, {"doc"});
    Main m(&db);
    m.focus = focus;
    m.treeKey = QString("FK%1").arg(a);
    m.selected = {{QString("PK%1").arg(doc), "doc", doc, false}};
    MoveCommands moves(m.hooks());
    moves.MoveSelection();
    ASSERT_TRUE(moves.Destination());
    ASSERT_TRUE(moves.Destination()->ShowFolder(d));
    // Deleted after ShowFolder, so the chooser still returns the id of D and the move itself has
    // to notice that it is gone.
    db.execute("DELETE FROM Folders WHERE ID = ?1", {d});
    MessageBoxAnswerer boxes;
    moves.Destination()->cmdOk->click();
    EXPECT_EQ(ParentOf(db, a), 0);
    EXPECT_EQ(ParentOf(db, doc), 0);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(m.repaired.isEmpty());
    EXPECT_TRUE(m.removed.isEmpty());
    // The exception skips the Pointer(false) at the end of MoveFolder and MoveItems, so this
    // release comes from ReportFailure.
    EXPECT_EQ(m.pointer.last(), false);
    EXPECT_EQ(m.occupied.last(), qMakePair(false, true));
  }
}

// Ten thousand selected items, a tenth of them multipage documents, in
// one drop: all move whole and leave the list, and nothing else moves.
TEST(MoveSelection, TenThousandItemsMoveInOneDrop) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t from = AddFolder(db, "From");
  const std::int32_t to = AddFolder(db, "To");
  const std::int32_t other = AddFolder(db, "Other");
  Main m(&db);
  // One transaction around the 12,100 inserts keeps the setup from committing row by row.
  db.beginTrans();
  for (int d = 0; d < 10000; ++d) {
    const bool multi = d % 10 == 0;
    const std::int32_t head = folderstest::Add(db, {QString("doc %1").arg(d), from, false,
                                                    multi ? QVariant("MP[d]") : QVariant()});
    if (multi)
      for (int p = 2; p <= 3; ++p)
        folderstest::Add(db, {"p", from, false, "MC" + QString::number(head), "20040105", p});
    // Prepended because the real list hands over its selection from the last item to the first.
    m.selected.prepend({QString("%1K%2").arg(multi ? "M" : "P").arg(head), "doc", head, false});
  }
  for (int d = 0; d < 100; ++d) folderstest::Add(db, {"stays", other});
  db.commitTrans();
  MoveCommands moves(m.hooks());
  MessageBoxAnswerer boxes;
  moves.DBMoveToFolder(to);
  auto count = [&db](const QString& where) {
    return db.openRecordset("SELECT COUNT(*) AS N FROM Folders WHERE " + where).value("N").toInt();
  };
  // 10,000 heads and single pictures plus two further pages for each of the 1,000 multipage
  // documents.
  EXPECT_EQ(count(QString("Parent = %1").arg(to)), 12000);
  EXPECT_EQ(count(QString("Parent = %1").arg(from)), 0);
  EXPECT_EQ(count(QString("Parent = %1").arg(other)), 100);
  // The list holds one entry per document, so the 2,000 pages do not count here.
  EXPECT_EQ(m.removed.size(), 10000);
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST(MoveSelection, AFailingMoveIsReportedAndFreesTheProgram) {
  const QString path = folderstest::MakeArchivePath();
  std::int32_t doc = 0, to = 0;
  {
    // The rows are written through a handle that closes with this block; the move below gets a
    // second one, opened so that its write fails.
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

// The chooser has a valid folder selected when it is cancelled, so the test shows that the
// selection alone moves nothing.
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
  // MoveSelection recorded {true, true}; cancelling must add the release, or the main window would
  // stay busy.
  EXPECT_EQ(m.occupied.last(), qMakePair(false, true));
  EXPECT_TRUE(m.repaired.isEmpty());
}

// Swaps the recording hook for the real shell::SetOccupied, to see that disabling the main window
// leaves the chooser and its tree usable.
TEST(MoveSelection, TheChooserStaysUsableWhileTheProgramIsBusy) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t d = AddFolder(db, "D");
  Main m(&db);
  MoveHooks h = m.hooks();
  h.setOccupied = [&m](bool o, bool f) { shell::SetOccupied(&m.window, o, f); };
  MoveCommands moves(h);
  moves.MoveSelection();
  ASSERT_TRUE(moves.Destination());
  // g_bOccupied is global state, so the cancel at the end also frees it for the tests that follow.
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
