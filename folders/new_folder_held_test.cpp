// A new folder while another program writes the archive past the wait for
// it (the sqlite3 command in a child process): the dialog stays open with
// the name and notes the user typed and says why; OK makes the folder once
// the archive is free. The same through the new-folder command and the
// destination chooser's button.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>

#include "folders/dest_tree.h"
#include "folders/folders_test_util.h"
#include "folders/frm_destination.h"
#include "folders/new_folder_command.h"
#include "folders/new_folder_test_util.h"
#include "platform/dao/lock_wait.h"
#include "platform/dao/recordset.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/other_program_hold.h"

namespace folders {
namespace {

using folderstest::NewFolderAnswer;
using testsupport::MessageBoxAnswerer;
using testsupport::OtherProgramHold;

// The folders named `name`: id and parent.
QList<QPair<std::int32_t, std::int32_t>> FoldersNamed(dao::Database& db, const QString& name) {
  QList<QPair<std::int32_t, std::int32_t>> found;
  dao::Recordset rs =
      db.openRecordset("SELECT ID, Parent FROM Folders WHERE Name = ?1 AND IsFolder", {name});
  for (; !rs.eof(); rs.moveNext()) found.append({rs.value("ID").toInt(), rs.value("Parent").toInt()});
  return found;
}

class NewFolderHeld : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = dao::lockWaitBounds();
    dao::setLockWaitBounds({.readMs = 4000, .writeMs = 300});
  }
  void TearDown() override { dao::setLockWaitBounds(saved_); }

 private:
  dao::LockWaitBounds saved_;
};

TEST_F(NewFolderHeld, PastTheWaitTheDialogKeepsTheTypedValuesAndOkThenMakesTheFolder) {
  // Each road makes a folder under `parent` through the dialog.
  struct Road {
    const char* what;
    std::function<void(dao::Database& db, std::int32_t parent)> run;
  };
  const Road roads[] = {
      {"the new-folder command",
       [](dao::Database& db, std::int32_t parent) {
         NewFolderHooks h;
         h.mainDatabase = [&db] { return &db; };
         h.currentFolder = [parent] { return parent; };
         EXPECT_GT(NewFolder(h), 0);
       }},
      {"the destination chooser",
       [](dao::Database& db, std::int32_t parent) {
         DestinationHooks h;
         h.mainDatabase = [&db] { return &db; };
         frmDestination d(h);
         d.show();
         ASSERT_TRUE(d.ShowFolder(parent));
         d.cmdCreateFolder->click();
         EXPECT_EQ(GetDestNode(d.tvDest, parent)->childCount(), 1);
       }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    const QString path = folderstest::MakeArchivePath();
    dao::Database db = folderstest::OpenArchive(path);
    const std::int32_t parent = folderstest::AddFolder(db, "Tax");
    MessageBoxAnswerer boxes;
    bool triedWhileHeld = false;
    NewFolderAnswer answer([&](dlgNewFolder* d) {
      OtherProgramHold other(path, OtherProgramHold::Hold::Write);
      ASSERT_TRUE(other.held()) << other.output().toStdString();
      NewFolderAnswer::Type("Held", "typed notes")(d);  // Enter in the name box

      ASSERT_EQ(boxes.boxes().size(), 1);
      EXPECT_EQ(boxes.boxes()[0].text,
                "The folder has not been created. Another program is using the database. Please "
                "try again later.");
      EXPECT_EQ(boxes.boxes()[0].icon, QMessageBox::Warning);
      EXPECT_TRUE(d->isVisible());
      EXPECT_FALSE(d->m_bOk);
      EXPECT_EQ(d->Name(), "Held");
      EXPECT_EQ(d->Notes(), "typed notes");
      ASSERT_TRUE(other.release());
      EXPECT_TRUE(FoldersNamed(db, "Held").isEmpty());
      triedWhileHeld = true;
      // Enter again: the folder is made once, though the key reaches OK
      // through the line and its box.
      QWidget* nameBox = d->ActiveCombo()->lineEdit();
      QTest::keyClick(nameBox, Qt::Key_Return);
      EXPECT_FALSE(d->isVisible());
    });
    road.run(db, parent);
    ASSERT_TRUE(answer.seen());
    ASSERT_TRUE(triedWhileHeld);
    const auto made = FoldersNamed(db, "Held");
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made[0].second, parent);
    EXPECT_EQ(folderstest::ValueOf(db, made[0].first, "Notes").toString(), "typed notes");
    EXPECT_EQ(boxes.boxes().size(), 1);
  }
}

}  // namespace
}  // namespace folders
