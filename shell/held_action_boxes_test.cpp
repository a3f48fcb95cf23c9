// The window's Export, Send by mail and the viewer's Page > Delete of a
// document beside another program's hold (sqlite3's BEGIN EXCLUSIVE in a
// second process) of its sub database or of the main database: one box,
// what was not done and why, and nothing written, mailed or deleted.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "database/document_kind.h"
#include "folders/list_view.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/database_in_use.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "foundations/window_task.h"
#include "platform/dao/test_lock_wait_bounds.h"
#include "platform/imaging/imaging_control.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/testing/window_on_archive.h"
#include "testsupport/mail_stand_ins.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/test_environment.h"
#include "viewer/main_viewer.h"
#include "viewer/testing/viewer_archive.h"

namespace {

using testsupport::OtherProgramHold;

// Length of the Statement document: one head page and two follow pages. The last check of each
// round expects this count to be unchanged.
constexpr int kPages = 3;

// Archive with one folder holding a three-page document, Statement, and a single entry, January.
// Their pictures all lie in the same sub database, so one hold on it stands in the way of either
// document.
class HeldActionBoxes : public shelltest::WindowOnArchive {
 protected:
  void SetUp() override {
    shelltest::WindowOnArchive::SetUp();
    // MailStandIns is given this directory, and the test later expects to find it empty.
    mails = testsupport::makeScratchDir("heldboxmails");
    testsupport::MailStandIns(mails);
    openArchive(QStringLiteral("Letters.dat"));
    folder = addRow(QStringLiteral("Invoices"), 0, true);
    sub = makeSub(1);
    QList<qint32> pages;
    for (int k = 1; k <= kPages; ++k) {
      // The head keeps the bare name; the follow pages get a two-digit number, so k = 2 gives
      // "Statement - 02".
      const QString name = k == 1 ? QStringLiteral("Statement")
                                  : QStringLiteral("Statement - %1").arg(k, 2, 10, QLatin1Char('0'));
      // The head has to be added first: a follow page's mark is built from pages.value(0), the
      // head's ID, which is in the list only after the first pass.
      const QVariant mark = k == 1 ? archive::multipageHeadTemplate(name)
                                   : archive::multipageFollowTemplate(pages.value(0));
      const qint32 id = addRow(name, folder, false, mark, 1);
      g_dbMain.execute(QStringLiteral("UPDATE FOLDERS SET PAGE = ?1 WHERE ID = ?2"), {k, id});
      putPicture(sub, id, viewertest::encodePage(120, 80, 24));
      pages << id;
    }
    // A null mark instead of a multipage one keeps January apart from the Statement pages.
    putPicture(sub, addRow(QStringLiteral("January"), folder, false, QVariant(), 1),
               viewertest::encodePage(120, 80, 24));
    openAtStart();
    start();
  }

  // The folder opened and its entry `name` selected and shown, before any
  // hold begins.
  void show(const QString& name) {
    folders::MainFolders& f = window->Folders();
    click(f.tvFolders, folders::GetNode(f.tvFolders, folder));
    folders::ListRow* item = nullptr;
    for (int i = 0; i < f.lvFolders->topLevelItemCount(); ++i)
      if (f.lvFolders->topLevelItem(i)->text(0) == name) item = f.lvFolders->topLevelItem(i);
    // A fatal assertion leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_NE(item, nullptr) << name.toStdString();
    click(f.lvFolders, item);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Viewer().lMain->ImgHandle() != 0; }, 20000));
  }

  // Counts the folder's direct children less January: 4 rows - 1 = 3 while no page is gone.
  qint64 pagesLeft() {
    return rowCount(QStringLiteral("SELECT ID FROM Folders WHERE Parent = ?1"), {folder}) - 1;
  }

  QString mails;
  QString sub;
  qint32 folder = 0;
};

// Types `dir` into the folder picker an action opens and presses Enter.
class FolderTyper {
 public:
  // Polls by timer because the picker runs its own event loop inside the action, where the test's
  // code cannot go on. A command that opens no picker is left alone, and the polling ends with the
  // object.
  explicit FolderTyper(const QString& dir) {
    QObject::connect(&poll_, &QTimer::timeout, [this, dir] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* picker = qobject_cast<QFileDialog*>(w);
        if (!picker || !picker->isVisible()) continue;
        auto* edit = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit) continue;
        edit->setText(dir);
        QTest::keyClick(edit, Qt::Key_Return);
      }
    });
    poll_.start(20);
  }

 private:
  QTimer poll_;
};

// Each command beside each hold: exactly one box, its own sentence and the
// hold's, and nothing done.
TEST_F(HeldActionBoxes, EachCommandBesideAHoldTellsItsOwnSentenceAndTheHoldInOneBox) {
  const QString dest = testsupport::makeScratchDir("heldboxdest");
  struct Case {
    const char* what;
    const char* entry;
    const char* item;
    const char* sentence;
  };
  const Case cases[] = {
      {"export", "January", "piExport", "This document cannot be exported now."},
      {"mail", "January", "piMail", "This document cannot be mailed now."},
      {"page delete", "Statement", "piDeletePage", "This page could not be deleted!"},
  };
  // Short lock waits, since each of the six rounds (three commands, two holds) may have to wait
  // out a refusal.
  const daotest::ScopedLockWaitBounds bounds({.readMs = 150, .writeMs = 600});
  for (const Case& c : cases) {
    for (const bool mainHeld : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (mainHeld ? ", main database held" : ", sub database held"));
      ASSERT_NO_FATAL_FAILURE(show(QString::fromLatin1(c.entry)));
      {
        // The hold lasts only for this inner block; the checks after it read the main database
        // again, which a hold still in place would refuse.
        OtherProgramHold other(mainHeld ? main_ : sub);
        ASSERT_TRUE(other.held()) << other.output().toStdString();
        // Its question is answered Yes; the boxes that tell are recorded.
        testsupport::MessageBoxAnswerer boxes({QMessageBox::Yes});
        FolderTyper picker(dest);
        window->Dispatch().MenuClicked(QString::fromLatin1(c.item));
        QStringList told;
        // A box with a Yes button is a question, such as a confirmation, and is left out.
        // Comparing the rest with a one-entry list checks both the wording and that nothing was
        // told twice.
        for (const auto& box : boxes.boxes())
          if (!(box.buttons & QMessageBox::Yes)) told << box.text;
        EXPECT_EQ(told, QStringList{QString::fromLatin1(c.sentence) + QLatin1Char(' ') +
                                    User::DatabaseInUseText()});
      }
      // A refused command must also leave its task ended and the busy flag cleared, or the next
      // round would start from a blocked window.
      EXPECT_FALSE(User::WindowTaskRunning());
      EXPECT_FALSE(g_bOccupied);
      // Both directories are checked after every command, so even an empty or partly written file
      // left behind fails the round.
      EXPECT_TRUE(QDir(dest).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
      EXPECT_TRUE(QDir(mails).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
      EXPECT_EQ(pagesLeft(), kPages);
    }
  }
}

}  // namespace
