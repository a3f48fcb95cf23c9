/*
 * Runs the merge and split commands on a test archive with a fake main window behind the hooks,
 * then checks both the rows in the archive and the hook calls the window recorded. A test adds its
 * documents, fills the window's selection, builds the commands from its hooks and clicks the entry
 * or calls InitMerge directly. The hooks point back into the fake window, so it has to outlive the
 * commands. A box answerer must exist before the call that raises a box. Where a command is
 * refused or cancelled, a snapshot taken beforehand shows that the archive stayed as it was.
 */
#include "editing/merge_commands.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include "database/document_kind.h"
#include "editing/archive_invariants.h"
#include "editing/delete_test_archive.h"
#include "folders/item_keys.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/test_colour_log.h"
#include "testsupport/message_box_answerer.h"

namespace editing {
namespace {

using testsupport::MessageBoxAnswerer;

const QString kWarning =
    "Warning: Folders and non-graphical documents cannot be merged into a single document.";

// The main window as far as the commands see it: a list on show with its
// selection, and a record of what it was asked to do.
struct Main {
  Main() {
    list = new QTreeWidget(&window);
    window.show();
  }
  // The lambdas hold this object's address and read its fields when called, so it must stay in
  // place while commands use them. entriesStand is left empty, which makes SelectionStands accept
  // every selection.
  MergeHooks hooks() {
    MergeHooks h;
    h.mainWindow = &window;
    h.setOccupied = [this](bool o, bool f) { occupied.append({o, f}); };
    h.lvActiveRef = [this]() -> QWidget* { return list; };
    h.activeIsSearchResults = [this] { return searchList; };
    h.selectedItems = [this] { return selected; };
    h.currentFolder = [this] { return current; };
    // Appends the ids themselves, not the list, so several calls run together into one flat
    // record.
    h.dropSearchResults = [this](const QList<std::int32_t>& ids) { dropped.append(ids); };
    h.foldersLoad = [this](std::int32_t f, std::int32_t id) { loaded.append({f, id}); };
    h.editDocInfo = [this](std::int32_t id) { edited.append(id); };
    h.deInitViewer = [this] { ++viewerEmptied; };
    h.chooser.mainDatabase = [] { return &g_dbMain; };
    return h;
  }
  QWidget window;
  QTreeWidget* list = nullptr;
  // Decides two things: whether a merge click opens the chooser, and whether InitMerge takes
  // multipage items.
  bool searchList = false;
  std::int32_t current = 0;
  QList<MergeListItem> selected;
  QList<QPair<bool, bool>> occupied;
  QList<std::int32_t> dropped;  // documents whose search results went
  QList<QPair<std::int32_t, std::int32_t>> loaded;
  QList<std::int32_t> edited;
  int viewerEmptied = 0;
};

// The prefix decides what InitMerge does with the item: PK is taken from either list, MK only
// outside the search results, FK and PY are left out with the warning.
MergeListItem Item(const QString& prefix, std::int32_t id, const QString& text) {
  return {folders::ItemKey(prefix, id), text, id};
}

class MergeCommandsTest : public deletetest::DeleteArchiveTest {
 protected:
  archivecheck::Snapshot snapshot() { return archivecheck::Take(main_); }
  // Joins the findings into one string, so that a failed comparison with "" prints them all.
  std::string problems(const archivecheck::Snapshot& before) {
    return archivecheck::Check(main_, before, {}).join("\n").toStdString();
  }
};

TEST_F(MergeCommandsTest, MergeInTheDocumentListOpensTheNewDocument) {
  const qint32 folder = addFolder("Post");
  const qint32 a = addDocument("Invoice", folder, 1)[0];
  const QList<qint32> m = addDocument("Statement", folder, 2, {1, 2});
  const qint32 stored = addRow("Contract", folder, false, "FFSTR_PDF", 1);
  Main w;
  w.current = folder;
  w.selected = {Item("PK", a, "Invoice"), Item("FK", folder, "Post"), Item("PY", stored, "Contract"),
                Item("MK", m[0], "Statement")};
  MergeCommands commands(w.hooks());
  MessageBoxAnswerer boxes;
  commands.miMerge_Click(1);
  // One box for everything left out, OK only; the merge goes on.
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text, kWarning);
  EXPECT_EQ(boxes.boxes()[0].buttons, QMessageBox::Ok);
  EXPECT_EQ(field(a, "TEMPLATE1").toString(), "MP[Invoice]");
  EXPECT_EQ(field(a, "NAME").toString(), "Invoice");  // the first taken item's text
  // The picture stays page 1, so the two pages of the statement move up from 1 and 2 to 2 and 3.
  EXPECT_EQ(pageOf(m[0]), 2);
  EXPECT_EQ(pageOf(m[1]), 3);
  EXPECT_TRUE(field(stored, "TEMPLATE1").toString() == "FFSTR_PDF");
  EXPECT_EQ(w.edited, QList<std::int32_t>{a});
  EXPECT_EQ(w.viewerEmptied, 1);
  // Two loads for one click: InitMerge opens the target folder itself, and miMerge_Click loads the
  // current folder again after the properties dialog and the emptied viewer. Both are the same
  // folder here.
  EXPECT_EQ(w.loaded, (QList<QPair<std::int32_t, std::int32_t>>{{folder, a}, {folder, a}}));
  // Merged in the document list, the documents leave the search results too.
  EXPECT_EQ(w.dropped, (QList<std::int32_t>{a, m[0]}));
}

// Each case leaves at most one id behind the leading 0 of the list, so Merge refuses with -1 and
// InitMerge returns before it reaches the drop and load hooks.
TEST_F(MergeCommandsTest, FewerThanTwoDocumentsMergeNothing) {
  const qint32 folder = addFolder("Post");
  const qint32 a = addDocument("Invoice", folder, 1)[0];
  const QList<qint32> m = addDocument("Statement", folder, 2);
  struct Case {
    const char* what;
    bool searchList;
    QList<MergeListItem> selected;
    int boxes;
  };
  // The last number is the count of warning boxes: 1 when something selected was left out, however
  // many items that were, otherwise 0.
  const QList<Case> cases{
      {"one picture", false, {Item("PK", a, "Invoice")}, 0},
      {"a picture and a folder", false, {Item("PK", a, "Invoice"), Item("FK", folder, "Post")}, 1},
      {"a multipage hit in the search results", true, {Item("PK", a, "Invoice"), Item("MK", m[0], "S")}, 1},
      {"nothing", false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const archivecheck::Snapshot before = snapshot();
    Main w;
    w.current = folder;
    w.searchList = c.searchList;
    w.selected = c.selected;
    MergeCommands commands(w.hooks());
    ColourLog log;
    MessageBoxAnswerer boxes;
    // A real folder instead of -1 keeps InitMerge away from the chooser.
    std::int32_t parent = folder;
    EXPECT_EQ(commands.InitMerge(parent), -1);
    EXPECT_EQ(boxes.boxes().size(), c.boxes);
    // The same text is expected with one document taken and with none.
    EXPECT_TRUE(log.has("Cannot merge 1 page!", LOG_ERROR));
    EXPECT_TRUE(w.loaded.isEmpty());
    EXPECT_TRUE(w.dropped.isEmpty());
    EXPECT_EQ(problems(before), "");
  }
}

TEST_F(MergeCommandsTest, MergeInTheSearchResultsAsksWhere) {
  const qint32 from = addFolder("From");
  const qint32 to = addFolder("To");
  const qint32 a = addDocument("A", from, 1)[0];
  const qint32 b = addDocument("B", 0, 1, {2})[0];
  const QList<qint32> m = addDocument("M", from, 2);
  Main w;
  w.searchList = true;
  w.current = from;
  w.selected = {Item("PK", a, "A"), Item("MK", m[0], "M"), Item("PK", b, "B")};

  // Cancelled: nothing changes.
  const archivecheck::Snapshot before = snapshot();
  {
    MergeCommands commands(w.hooks());
    commands.miMerge_Click(1);
    // A QPointer of the test's own, since it has to show the chooser's deletion after the commands
    // have let go of it.
    QPointer<frmDestination> chooser = commands.Destination();
    ASSERT_TRUE(chooser);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_TRUE(chooser->isModal());
    EXPECT_EQ(chooser->m_nFunctionToCall, 2);
    EXPECT_EQ(chooser->m_ctrlSource.data(), w.list);
    chooser->cmdCancel->click();
    // The chooser is closed at once but deleted later; without an event loop running, the deferred
    // delete has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(chooser.isNull());
    EXPECT_EQ(problems(before), "");
    EXPECT_TRUE(w.loaded.isEmpty());
    EXPECT_EQ(w.occupied, (QList<QPair<bool, bool>>{{true, true}, {false, true}}));
  }

  // Confirmed: the pictures go into the chosen folder, the multipage hit
  // stays out with the warning, the merged pictures leave the results.
  MergeCommands commands(w.hooks());
  commands.miMerge_Click(1);
  QPointer<frmDestination> chooser = commands.Destination();
  ASSERT_TRUE(chooser);
  ASSERT_TRUE(chooser->ShowFolder(to));
  MessageBoxAnswerer boxes;
  // The merge runs inside this click: the OK handler calls InitMerge with -1, which takes the
  // folder shown, so the results can be checked right after it.
  chooser->cmdOk->click();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text, kWarning);
  EXPECT_EQ(field(a, "PARENT").toInt(), to);
  EXPECT_EQ(field(b, "PARENT").toInt(), to);
  EXPECT_EQ(field(b, "TEMPLATE1").toString(), archive::multipageFollowTemplate(a));
  EXPECT_EQ(field(m[0], "PARENT").toInt(), from);
  EXPECT_EQ(w.dropped, (QList<std::int32_t>{a, b}));
  // Only InitMerge's own load is recorded. miMerge_Click returned as soon as the chooser was open,
  // so its second load and the properties dialog do not happen on this path.
  EXPECT_EQ(w.loaded, (QList<QPair<std::int32_t, std::int32_t>>{{to, a}}));
  EXPECT_TRUE(w.edited.isEmpty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(chooser.isNull());

  // Without a confirmed chooser there is nothing to merge.
  std::int32_t parent = -1;
  // The chooser is gone by now, so no folder can be read from it: InitMerge returns 0, not the -1
  // of a refused merge, and leaves the parent untouched.
  EXPECT_EQ(commands.InitMerge(parent), 0);
  EXPECT_EQ(parent, -1);
}

TEST_F(MergeCommandsTest, SplitAsksFirst) {
  const qint32 folder = addFolder("Post");
  const QList<qint32> m = addDocument("Statement", folder, 3, {1, 2});
  Main w;
  w.current = folder;
  w.selected = {Item("MK", m[0], "Statement")};
  MergeCommands commands(w.hooks());
  const archivecheck::Snapshot before = snapshot();
  {
    // Scoped so that the No answerer is gone before the one answering Yes is made.
    MessageBoxAnswerer no({QMessageBox::No});
    commands.miMerge_Click(2);
    ASSERT_EQ(no.boxes().size(), 1);
    EXPECT_EQ(no.boxes()[0].text, "Split this document into single pages?");
    EXPECT_EQ(no.boxes()[0].title, "Split?");
    EXPECT_EQ(no.boxes()[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(no.boxes()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(problems(before), "");
    EXPECT_TRUE(w.loaded.isEmpty());
  }
  MessageBoxAnswerer yes({QMessageBox::Yes});
  commands.miMerge_Click(2);
  ASSERT_EQ(yes.boxes().size(), 1);
  // All three rows, the former head included, end as documents of their own: no template and page
  // 1.
  for (qint32 id : m) {
    EXPECT_TRUE(field(id, "TEMPLATE1").isNull());
    EXPECT_EQ(pageOf(id), 1);
  }
  EXPECT_EQ(w.viewerEmptied, 1);
  // One load, unlike a merge, because a split does not pass through InitMerge.
  EXPECT_EQ(w.loaded, (QList<QPair<std::int32_t, std::int32_t>>{{folder, m[0]}}));
  // Only the selected head's id is handed over, not those of its pages.
  EXPECT_EQ(w.dropped, QList<std::int32_t>{m[0]});
}

TEST_F(MergeCommandsTest, OtherTagsAndEmptySelectionsDoNothing) {
  const qint32 a = addDocument("A", 0, 1)[0];
  const qint32 b = addDocument("B", 0, 1)[0];
  const archivecheck::Snapshot before = snapshot();
  // Neither branch matches these tags, so the id stays 0 and the closing viewer and folder steps
  // are skipped too.
  for (int tag : {0, 3, -1}) {
    Main w;
    w.selected = {Item("PK", a, "A"), Item("PK", b, "B")};
    MergeCommands commands(w.hooks());
    MessageBoxAnswerer boxes;
    commands.miMerge_Click(tag);
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_TRUE(w.loaded.isEmpty() && w.edited.isEmpty() && w.viewerEmptied == 0);
  }
  Main w;  // split with nothing selected
  MergeCommands commands(w.hooks());
  MessageBoxAnswerer boxes;
  // The empty selection returns before the question is asked, and before the first item is read.
  commands.miMerge_Click(2);
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_EQ(problems(before), "");
}

}  // namespace
}  // namespace editing

namespace editing {
namespace {

TEST_F(MergeCommandsTest, AWindowGoneDuringThePropertiesIsNotTouchedAgain) {
  const qint32 a = addDocument("A", 0, 1)[0];
  const qint32 b = addDocument("B", 0, 1)[0];
  Main w;
  w.selected = {Item("PK", a, "A"), Item("PK", b, "B")};
  // The owner is separate from the fake window, so it can be destroyed while the records in w stay
  // readable.
  auto owner = std::make_unique<QWidget>();
  std::unique_ptr<MergeCommands> commands;
  MergeHooks h = w.hooks();
  h.mainWindow = owner.get();
  // The main window closes while the properties dialog is up, and takes
  // the commands with it.
  h.editDocInfo = [&](std::int32_t id) {
    w.edited.append(id);
    // This destroys the commands, and the hook stored in them, while that hook is still running.
    // It works because miMerge_Click calls a local copy and afterwards tests only its own QPointer
    // before returning.
    commands.reset();
    owner.reset();
  };
  commands = std::make_unique<MergeCommands>(h);
  commands->miMerge_Click(1);
  EXPECT_EQ(w.edited, QList<std::int32_t>{a});
  EXPECT_EQ(w.viewerEmptied, 0);
  EXPECT_EQ(w.loaded.size(), 1);  // the merge's own opening of the folder only
  // The merge was finished before the dialog came up, so b stays page 2 although the window went.
  EXPECT_EQ(pageOf(b), 2);
}

}  // namespace
}  // namespace editing
