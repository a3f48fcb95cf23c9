// The main window's Move, import and delete beside another program's hold
// of the archive (sqlite3's BEGIN EXCLUSIVE in a second process), and a
// termination signal during such a wait.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>

#include "capture/frm_import.h"
#include "capture/ocr_engine_start.h"
#include "database/dao_session.h"
#include "database/session_test_support.h"
#include "database/store_transaction.h"
#include "database/test_archive.h"
#include "editing/move_selection.h"
#include "folders/frm_destination.h"
#include "folders/list_view.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/database_in_use.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/registry.h"
#include "foundations/window_task.h"
#include "platform/dao/lock_wait.h"
#include "platform/dao/test_lock_wait_bounds.h"
#include "platform/ui/lock_wait_pump.h"
#include "shell/bars/main_toolbars.h"
#include "shell/bars/toolbar_specs.h"
#include "shell/dispatch/action_ids.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/frm_main.h"
#include "shell/main_startup.h"
#include "shell/menus/main_menus.h"
#include "shell/program_hooks.h"
#include "shell/program_termination.h"
#include "shell/shutdown/signal_notifier.h"
#include "shell/shutdown/termination.h"
#include "shell/testing/held_window.h"
#include "testsupport/child_test.h"
#include "testsupport/mail_stand_ins.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/mouse_buttons.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/test_environment.h"
#include "viewer/main_viewer.h"
#include "viewer/testing/viewer_archive.h"

namespace {

using testsupport::OtherProgramHold;
using HeldWindow = shelltest::HeldWindow;

// An import beside a held main database: one box that names the file and
// the hold; the list keeps the documents it showed.
TEST_F(HeldWindow, AnImportBesideAHeldMainDatabaseTellsWhyOnceAndKeepsTheList) {
  start();
  ASSERT_NO_FATAL_FAILURE(openInvoices());
  const QString dir = testsupport::makeScratchDir("import");
  QImage page(300, 150, QImage::Format_RGB32);
  page.fill(Qt::white);
  ASSERT_TRUE(page.save(dir + "/Receipt.png"));
  const QString before = archiveState();
  const QStringList shown = listed();
  const daotest::ScopedLockWaitBounds bounds({.readMs = 150, .writeMs = 600});
  OtherProgramHold other(main_);
  ASSERT_TRUE(other.held()) << other.output().toStdString();
  testsupport::MessageBoxAnswerer boxes;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* fd = qobject_cast<QFileDialog*>(w); fd && fd->isVisible()) {
        fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(dir + "/Receipt.png");
        QMetaObject::invokeMethod(fd, "accept", Qt::QueuedConnection);
      } else if (auto* form = qobject_cast<frmImport*>(w); form && form->isVisible()) {
        QTest::mousePress(form->cmdOk, Qt::LeftButton);
        testsupport::releaseMouseButtons();
      }
    }
  });
  poll.start(20);
  window->Dispatch().Action(shell::kActionImport);
  poll.stop();
  QTest::qWait(50);
  ASSERT_EQ(boxes.boxes().size(), 1);
  const QString text = boxes.boxes()[0].text;
  EXPECT_TRUE(text.contains(QStringLiteral("Receipt.png"))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(User::DatabaseInUseText())) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("Code:"))) << text.toStdString();
  EXPECT_EQ(listed(), shown);
  other.release();
  EXPECT_EQ(archiveState(), before);
}

}  // namespace

namespace {

// Imports `file` into the folder on show through the toolbar's command: the
// file chosen in the open dialog, the properties form confirmed.
void importThroughTheWindow(frmMain& window, const QString& file) {
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* fd = qobject_cast<QFileDialog*>(w); fd && fd->isVisible()) {
        fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(file);
        QMetaObject::invokeMethod(fd, "accept", Qt::QueuedConnection);
      } else if (auto* form = qobject_cast<frmImport*>(w); form && form->isVisible()) {
        QTest::mousePress(form->cmdOk, Qt::LeftButton);
        testsupport::releaseMouseButtons();
      }
    }
  });
  poll.start(20);
  window.Dispatch().Action(shell::kActionImport);
}

// Another program deletes the folder an import files into: the window
// moves to the folder above it, whose list is empty, and Delete follows
// that list (not offered) rather than the one shown before.
TEST_F(HeldWindow, DeleteIsNotOfferedOnTheEmptyListARefusedImportLeaves) {
  start();
  const qint32 shelf = addRow(QStringLiteral("Shelf"), 0, true);
  const qint32 inbox = addRow(QStringLiteral("Inbox"), shelf, true);
  for (const char* name : {"One", "Two"})
    addRow(QString::fromLatin1(name), inbox, false, QVariant(), 1);
  folders::MainFolders& f = window->Folders();
  window->Folders().FoldersLoad(inbox, 0, true, false);
  ASSERT_EQ(listed().size(), 2);
  ASSERT_NO_FATAL_FAILURE(selectFirst());
  QAction* del = window->Menus().Item(QStringLiteral("miDelete"));
  ASSERT_TRUE(del->isEnabled());

  const QString dir = testsupport::makeScratchDir("refused-import");
  QImage page(300, 150, QImage::Format_RGB32);
  page.fill(Qt::white);
  ASSERT_TRUE(page.save(dir + "/Receipt.png"));
  dao::Database other = dao::Database::open(main_, false, false, storetest::version5());
  bool deleted = false;
  database::SetStoreStepHook([&](database::StoreStep step, const QString& path) {
    if (deleted || path == main_ || step != database::StoreStep::AfterCommit) return;
    deleted = other.execute(QStringLiteral("DELETE FROM Folders WHERE Parent = ?1 OR ID = ?1"),
                            {inbox}) > 0;
  });
  testsupport::MessageBoxAnswerer boxes;
  importThroughTheWindow(*window, dir + "/Receipt.png");
  database::SetStoreStepHook({});
  ASSERT_TRUE(deleted);
  EXPECT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(f.GetParent(), shelf);
  EXPECT_TRUE(listed().isEmpty());
  // The list it shows has nothing to delete, as soon as it shows it and
  // once the list has the focus again.
  shell::ToolbarButton* button = window->Toolbars().GetToolbarButton(shell::kActionDelete, -1);
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(del->isEnabled());
  EXPECT_FALSE(button->Widget()->isEnabled());
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == f.lvFolders; }, 20000));
  EXPECT_FALSE(del->isEnabled());
  EXPECT_FALSE(button->Widget()->isEnabled());
  // Nor where the viewer, showing nothing, takes the focus.
  window->Viewer().picViewPort->setFocus();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return window->focusWidget() == window->Viewer().picViewPort; }, 20000));
  window->SetState();
  EXPECT_FALSE(del->isEnabled());
  EXPECT_FALSE(button->Widget()->isEnabled());
}

}  // namespace

namespace {

constexpr const char* kMoveEnded = "the move's wait has ended";

// Child of the test below, as the program runs: a termination signal
// comes while the move's OK waits for another program's hold of the main
// database. It ends with the exit status the program's main would give.
TEST_F(HeldWindow, DISABLED_TerminatedDuringTheMovesWait) {
  ui::InstallLockWaitPump();
  shell::SignalNotifier notifier;
  ASSERT_TRUE(notifier.Installed());
  dao::setLockWaitStop(&shell::SignalNotifier::Requested);
  start();
  ASSERT_NO_FATAL_FAILURE(openInvoices());
  shell::Termination termination(
      shell::ProgramTerminationHooks([this]() -> QWidget* { return window.get(); }));
  QObject::connect(&notifier, &shell::SignalNotifier::Received, &termination,
                   [&termination] { termination.Request(); });
  // Long enough that the signal comes during the wait, whatever the load.
  const daotest::ScopedLockWaitBounds bounds({.readMs = 150, .writeMs = 120000});
  frmDestination* chooser = moveChooserShowing(contracts);
  ASSERT_NE(chooser, nullptr) << "the Move chooser did not come up on Contracts";
  OtherProgramHold other(main_);
  ASSERT_TRUE(other.held()) << other.output().toStdString();
  const dao::LockWaitHook pump = dao::lockWaitHook();
  bool signalled = false;
  dao::setLockWaitHook([&](dao::LockWaitPhase phase) {
    if (!signalled) signalled = ::kill(::getpid(), SIGTERM) == 0;
    if (pump) pump(phase);
  });
  chooser->cmdOk->click();
  ASSERT_TRUE(signalled);
  std::printf("%s\n", kMoveEnded);
  std::fflush(stdout);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->isHidden(); }, 60000));
  dao::setLockWaitHook(pump);
  other.release();
  std::exit(termination.ExitCode(0));
}

// A termination signal that comes while a move waits for another program's
// hold finds the program at work: it ends with exit status 1, as it does
// during a delete, the properties or an import.
TEST_F(HeldWindow, ATerminationSignalDuringTheMovesWaitEndsTheProgramWithStatusOne) {
  const testsupport::ChildResult child =
      testsupport::runChildTest(QStringLiteral("HeldWindow.DISABLED_TerminatedDuringTheMovesWait"),
                                180000);
  EXPECT_TRUE(child.output.contains(QLatin1String(kMoveEnded))) << child.output.toStdString();
  EXPECT_EQ(child.exitCode, 1) << child.output.toStdString();
}

}  // namespace
