/*
 * Runs the new-folder command against a fresh archive, with hooks that stand in for the main
 * window and record what it was asked to do. NewFolder blocks in the dialog's modal loop, so each
 * test sets up a NewFolderAnswer first, whose timer finds the dialog and acts on it from inside
 * that loop. Afterwards the tests compare the returned id, the stored row, the recorded calls, the
 * message boxes and the log.
 */
#include "folders/new_folder_command.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include "folders/folders_test_util.h"
#include "folders/new_folder_test_util.h"
#include "foundations/test_colour_log.h"
#include "platform/dao/dao_error.h"
#include "testsupport/message_box_answerer.h"

namespace folders {
namespace {

using folderstest::NewFolderAnswer;
using testsupport::MessageBoxAnswerer;

// What the main window was asked to do.
struct Calls {
  // One entry per addNode call, holding parent id, new id and name in that order.
  QList<QList<QVariant>> nodes;
  QList<std::int32_t> opened;
};

// The hooks keep a reference to calls and the bare db pointer, so both must outlive them.
// showDialog stays unset, which makes the command run the dialog through exec().
NewFolderHooks Hooks(dao::Database* db, std::int32_t current, Calls& calls) {
  NewFolderHooks h;
  h.mainDatabase = [db] { return db; };
  h.currentFolder = [current] { return current; };
  h.treeHasSelection = [] { return true; };
  h.addNode = [&calls](std::int32_t parent, std::int32_t id, const QString& name) {
    calls.nodes.append({parent, id, name});
  };
  h.openFolder = [&calls](std::int32_t id) { calls.opened.append(id); };
  return h;
}

TEST(NewFolderCommand, MakesTheFolderUnderTheCurrentOneShowsAndOpensIt) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  const std::int32_t current = folderstest::AddFolder(db, "Tax");
  // Ten characters longer than the 50 that are stored, so the row and the tree node end up with
  // different names.
  const QString longName = QString(60, QChar('n'));
  Calls calls;
  NewFolderAnswer answer(NewFolderAnswer::Type(longName, "about\nit"));
  const std::int32_t id = NewFolder(Hooks(&db, current, calls));
  ASSERT_TRUE(answer.seen());
  ASSERT_GT(id, current);
  EXPECT_EQ(folderstest::ValueOf(db, id, "Name").toString(), longName.left(50));
  EXPECT_EQ(folderstest::ValueOf(db, id, "Parent").toInt(), current);
  EXPECT_EQ(folderstest::ValueOf(db, id, "Notes").toString(), "about\nit");
  // The node shows the name as typed until the folder is reloaded.
  ASSERT_EQ(calls.nodes.size(), 1);
  EXPECT_EQ(calls.nodes[0], (QList<QVariant>{current, id, longName}));
  EXPECT_EQ(calls.opened, QList<std::int32_t>{id});
}

TEST(NewFolderCommand, CancelOrAnEmptyNameMakesNothingAndSaysNothing) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  // OK with an empty name passes SaveOnOk without creating a row and ends at the command's own
  // check for an empty name; the other three leave the dialog without confirming it.
  const std::function<void(dlgNewFolder*)> answers[] = {
      [](dlgNewFolder* d) { QTest::keyClick(d->txtNotes(), Qt::Key_Escape); },
      [](dlgNewFolder* d) { d->CancelButton()->click(); },
      [](dlgNewFolder* d) { d->OkButton()->click(); },  // empty name
      [](dlgNewFolder* d) { d->close(); },
  };
  for (const auto& act : answers) {
    Calls calls;
    MessageBoxAnswerer boxes;
    NewFolderAnswer answer(act);
    EXPECT_EQ(NewFolder(Hooks(&db, 0, calls)), 0);
    EXPECT_TRUE(answer.seen());
    EXPECT_TRUE(boxes.boxes().isEmpty());
    EXPECT_TRUE(calls.nodes.isEmpty());
    EXPECT_TRUE(calls.opened.isEmpty());
  }
  EXPECT_FALSE(folderstest::ValueOf(db, 1, "ID").isValid());
}

TEST(NewFolderCommand, AFolderThatCannotBeStoredIsReportedAndNotShown) {
  const QString path = folderstest::MakeArchivePath();
  // In an archive opened this way the row cannot be stored. CreateFolderAtOk swallows the error
  // and returns true, so the dialog closes with newId still 0, and the single box comes from the
  // command after that.
  dao::Database db = folderstest::OpenArchive(path, true);
  Calls calls;
  MessageBoxAnswerer boxes;
  NewFolderAnswer answer(NewFolderAnswer::Type("Nope"));
  EXPECT_EQ(NewFolder(Hooks(&db, 0, calls)), 0);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text, "An error occurred while creating the folder.");
  EXPECT_TRUE(calls.nodes.isEmpty());
  EXPECT_TRUE(calls.opened.isEmpty());
}

// The current folder deleted by another program while the dialog was up:
// the new folder is refused as one that cannot be stored, and no row is
// left under a folder that is gone.
TEST(NewFolderCommand, AFolderAnotherProgramDeletedGetsNoSubfolder) {
  const QString path = folderstest::MakeArchivePath();
  dao::Database db = folderstest::OpenArchive(path);
  const std::int32_t current = folderstest::AddFolder(db, "Tax");
  Calls calls;
  MessageBoxAnswerer boxes;
  ColourLog log;
  // Built outside the answer because the lambda captures it by reference and runs later, during
  // NewFolder.
  const auto type = NewFolderAnswer::Type("Late");
  NewFolderAnswer answer([&](dlgNewFolder* dlg) {
    // A second connection deletes the row once the dialog is up but before OK, so the command
    // still passes the deleted id as the current folder.
    folderstest::OpenArchive(path).execute("DELETE FROM Folders WHERE ID = ?1", {current});
    type(dlg);
  });
  EXPECT_EQ(NewFolder(Hooks(&db, current, calls)), 0);
  ASSERT_TRUE(answer.seen());
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text, "An error occurred while creating the folder.");
  // CreateFolderAtOk catches the error without logging it, so this longer text must be written
  // further down, in the call that creates the row.
  EXPECT_TRUE(log.has("Error code 3021 while creating folder: The destination folder no longer exists.", LOG_ERROR));
  // Tax was the only folder added, so a count of 0 shows both that it is gone and that no orphan
  // was left.
  EXPECT_EQ(db.openRecordset("SELECT COUNT(*) AS N FROM Folders").value("N").toLongLong(), 0);
  EXPECT_TRUE(calls.nodes.isEmpty());
  EXPECT_TRUE(calls.opened.isEmpty());
}

TEST(NewFolderCommand, AFailingStepIsReportedAndTheNextStillRuns) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  Calls calls;
  NewFolderHooks hooks = Hooks(&db, 0, calls);
  // The throw lands in the first Step, which logs and shows 3021 and returns normally; the second
  // Step then opens the folder. The row was already stored at OK, so the id is still returned.
  hooks.addNode = [](std::int32_t, std::int32_t, const QString&) {
    throw dao::DaoError(3021, "No current record.");
  };
  ColourLog log;
  MessageBoxAnswerer boxes;
  NewFolderAnswer answer(NewFolderAnswer::Type("Kept"));
  const std::int32_t id = NewFolder(hooks);
  ASSERT_GT(id, 0);
  EXPECT_TRUE(log.has("Error code 3021", LOG_ERROR));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.boxes()[0].text.startsWith("An error occurred while creating the folder."));
  EXPECT_TRUE(boxes.boxes()[0].text.contains("3021"));
  EXPECT_EQ(calls.opened, QList<std::int32_t>{id});  // the folder exists, so it opens
}

TEST(NewFolderCommand, NoNodeWithoutASelectedTreeNode) {
  dao::Database db = folderstest::OpenArchive(folderstest::MakeArchivePath());
  Calls calls;
  NewFolderHooks hooks = Hooks(&db, 0, calls);
  // Only adding the node depends on the selection; opening the folder is a separate step and still
  // happens.
  hooks.treeHasSelection = [] { return false; };
  NewFolderAnswer answer(NewFolderAnswer::Type("Top"));
  const std::int32_t id = NewFolder(hooks);
  ASSERT_GT(id, 0);
  // A current folder of 0 means the top level, which is stored as a null Parent and not as 0.
  EXPECT_TRUE(folderstest::ValueOf(db, id, "Parent").isNull());
  EXPECT_TRUE(calls.nodes.isEmpty());
  EXPECT_EQ(calls.opened, QList<std::int32_t>{id});
}

}  // namespace
}  // namespace folders
