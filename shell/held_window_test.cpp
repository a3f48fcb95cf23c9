// The main window's actions beside another program's hold of the archive
// (sqlite3's BEGIN EXCLUSIVE in a second process): each action meets the
// hold once and tells it once, changes nothing, and the list keeps what it
// shows. The actions are taken from the same tables the menus and the
// toolbars are built from, so an action added later is covered too.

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
#include "shell/testing/window_on_archive.h"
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

// Answers whatever modal dialog or chooser an action opens by cancelling
// it, the way a user who changes their mind does; message boxes are left
// to the box answerer.
class DialogCanceller : public QObject {
 public:
  explicit DialogCanceller(QWidget* mainWindow) : main_(mainWindow) {
    connect(&timer_, &QTimer::timeout, this, [this] {
      for (QWidget* w : windowsUp()) {
        ++cancelled;
        if (auto* chooser = qobject_cast<frmDestination*>(w))
          chooser->cmdCancel->click();
        else if (auto* d = qobject_cast<QDialog*>(w))
          d->reject();
        else
          w->close();
        if (w->isVisible()) w->hide();
      }
    });
    timer_.start(20);
  }
  int cancelled = 0;
  // The windows an action left up, besides the main window and its boxes.
  QList<QWidget*> windowsUp() const {
    QList<QWidget*> up;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w == main_ || !w->isVisible() || qobject_cast<QMessageBox*>(w)) continue;
      if (w->windowType() == Qt::Dialog || w->windowType() == Qt::Window ||
          w->windowType() == Qt::Tool)
        up << w;
    }
    return up;
  }

 private:
  QWidget* main_;
  QTimer timer_;
};

class HeldWindow : public shelltest::WindowOnArchive {
 protected:
  void SetUp() override {
    shelltest::WindowOnArchive::SetUp();
    testsupport::MailStandIns(testsupport::makeScratchDir("heldwinmails"));
    openArchive(QStringLiteral("Letters.dat"));
    folder = addRow(QStringLiteral("Invoices"), 0, true);
    contracts = addRow(QStringLiteral("Contracts"), 0, true);
    sub = makeSub(1);
    for (const char* name : {"January", "February"}) {
      const qint32 id = addRow(QString::fromLatin1(name), folder, false, QVariant(), 1);
      putPicture(sub, id, viewertest::encodePage(120, 80, 24));
    }
    openAtStart();
  }

  QStringList listed() const {
    QStringList names;
    folders::ListView* list = window->Folders().lvFolders;
    for (int i = 0; i < list->topLevelItemCount(); ++i) names << list->topLevelItem(i)->text(0);
    return names;
  }
  // Move asked for on the list's selection: its chooser, up and showing
  // `folder`, or nullptr.
  frmDestination* moveChooserShowing(qint32 folder) {
    window->Dispatch().Action(shell::kActionMove);
    const bool up = QTest::qWaitFor(
        [&] {
          frmDestination* d = window->Moves().Destination();
          return d && d->isVisible();
        },
        30000);
    frmDestination* chooser = window->Moves().Destination();
    return up && chooser->ShowFolder(folder) ? chooser : nullptr;
  }
  // The folder opened, its first document shown and the list given the
  // focus.
  void openInvoices() {
    folders::MainFolders& f = window->Folders();
    click(f.tvFolders, folders::GetNode(f.tvFolders, folder));
    ASSERT_EQ(listed().size(), 2);
    selectFirst();
  }
  void selectFirst() {
    folders::MainFolders& f = window->Folders();
    if (f.lvActiveRef != f.lvFolders) f.SelectTab(1);
    f.lvFolders->clearSelection();
    folders::ListRow* item = f.lvFolders->topLevelItem(0);
    click(f.lvFolders, item);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    f.lvFolders->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == f.lvFolders; }, 20000));
  }
  // What an action may change: the rows, where they lie, and the pictures.
  QString archiveState() {
    return QStringLiteral("%1 rows, %2 in Invoices, %3 in Contracts, %4 unnamed pictures")
        .arg(rowCount(QStringLiteral("SELECT ID FROM Folders")))
        .arg(rowCount(QStringLiteral("SELECT ID FROM Folders WHERE Parent = ?1"), {folder}))
        .arg(rowCount(QStringLiteral("SELECT ID FROM Folders WHERE Parent = ?1"), {contracts}))
        .arg(unnamedPictures());
  }
  // The boxes that told the user something (questions left out).
  static QList<testsupport::MessageBoxRecord> told(const testsupport::MessageBoxAnswerer& boxes) {
    QList<testsupport::MessageBoxRecord> l;
    for (const auto& b : boxes.boxes())
      if (!(b.buttons & QMessageBox::Yes)) l << b;
    return l;
  }

  QString sub;
  qint32 folder = 0;
  qint32 contracts = 0;
};

// One action of the window, as its menu item or toolbar button reaches it.
struct WindowAction {
  QString name;
  std::function<void(frmMain&)> run;
};

// Every action of the menus and toolbars that touches the archive, each
// once: an item that leads to a command id stands for that id.
std::vector<WindowAction> archiveActions(frmMain& window) {
  std::vector<WindowAction> actions;
  std::set<int> ids;
  const auto addId = [&](int id) {
    if (!shell::TouchesArchive(id) || !ids.insert(id).second) return;
    actions.push_back({QStringLiteral("command %1 (%2)").arg(id).arg(shell::CommandName(id)),
                       [id](frmMain& w) { w.Dispatch().Action(std::int16_t(id)); }});
  };
  for (int toolbar : {0, 1, 2, 3, 5})
    for (const shell::ButtonSpec& b : shell::ToolbarSpecs(toolbar))
      if (b.tag != 0) addId(b.tag);
  for (QAction* item : window.findChildren<QAction*>()) {
    const QString name = item->objectName();
    if (name.isEmpty() || window.Menus().Item(name) != item) continue;
    if (name.contains(QLatin1Char('(')) || item->isSeparator() || item->menu()) continue;
    if (!shell::ItemTouchesArchive(name)) continue;
    const shell::ItemCommand command = shell::CommandOfItem(name);
    if (command.kind == shell::ItemCommand::Id) {
      addId(command.id);
      continue;
    }
    actions.push_back({name, [name](frmMain& w) { w.Dispatch().MenuClicked(name); }});
  }
  return actions;
}

// Every action of the window that reads or writes the archive, beside
// another program holding the main database, then a sub database, whole:
// at most one box, telling the hold and no code; nothing changed; the list
// shows what it showed; Delete is offered only where the list has entries.
TEST_F(HeldWindow, EveryArchiveActionBesideAHoldTellsItOnceAndChangesNothing) {
  start();
  ASSERT_NO_FATAL_FAILURE(openInvoices());
  const daotest::ScopedLockWaitBounds bounds({.readMs = 150, .writeMs = 400});
  const std::vector<WindowAction> actions = archiveActions(*window);
  ASSERT_GT(actions.size(), 20u);
  const QString before = archiveState();
  const QStringList shown = listed();
  int toldHold[2] = {0, 0};  // actions that told the hold, by whether the main database was held
  for (const bool mainHeld : {true, false}) {
    for (const WindowAction& action : actions) {
      SCOPED_TRACE((mainHeld ? "main database held: " : "sub database held: ") +
                   action.name.toStdString());
      {
        OtherProgramHold other(mainHeld ? main_ : sub);
        ASSERT_TRUE(other.held()) << other.output().toStdString();
        testsupport::MessageBoxAnswerer boxes({QMessageBox::Yes});
        DialogCanceller dialogs(window.get());
        action.run(*window);
        // A window it left up (the move's chooser) is cancelled too.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.windowsUp().isEmpty(); }, 20000));
        const auto said = told(boxes);
        EXPECT_LE(said.size(), 1);
        if (!said.isEmpty()) ++toldHold[mainHeld];
        for (const auto& box : said) {
          EXPECT_TRUE(box.text.endsWith(User::DatabaseInUseText())) << box.text.toStdString();
          EXPECT_FALSE(box.text.contains(QStringLiteral("Code:"))) << box.text.toStdString();
        }
      }
      EXPECT_FALSE(User::WindowTaskRunning());
      EXPECT_EQ(archiveState(), before);
      EXPECT_EQ(listed(), shown);
      QAction* del = window->Menus().Item(QStringLiteral("miDelete"));
      if (listed().isEmpty()) {
        EXPECT_FALSE(del->isEnabled());
      }
      EXPECT_FALSE(g_bOccupied);
      // Each action starts from the same window: the document shown again
      // (a showing the hold refused left the viewer empty).
      ASSERT_NO_FATAL_FAILURE(selectFirst());
    }
  }
  // The table did meet the hold: many actions read the main database, and
  // those that write a picture meet a held sub database.
  EXPECT_GE(toldHold[1], 10);
  EXPECT_GE(toldHold[0], 3);
}

// Move beside a held main database: the chooser's OK waits once, one
// bound, and says why in one box; nothing moves.
TEST_F(HeldWindow, MoveWaitsOnceAndTellsTheHoldOnce) {
  start();
  ASSERT_NO_FATAL_FAILURE(openInvoices());
  const QString before = archiveState();
  const daotest::ScopedLockWaitBounds bounds({.readMs = 150, .writeMs = 600});
  frmDestination* chooser = moveChooserShowing(contracts);
  ASSERT_NE(chooser, nullptr) << "the Move chooser did not come up on Contracts";
  int waits = 0;
  {
    OtherProgramHold other(main_);
    ASSERT_TRUE(other.held()) << other.output().toStdString();
    testsupport::MessageBoxAnswerer boxes;
    dao::setLockWaitHook([&](dao::LockWaitPhase phase) {
      if (phase == dao::LockWaitPhase::Started) ++waits;
    });
    QTest::mouseClick(chooser->cmdOk, Qt::LeftButton);
    dao::setLockWaitHook({});
    ASSERT_TRUE(boxes.waitForBoxes(1, 30000));
    QTest::qWait(50);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text.right(User::DatabaseInUseText().size()),
              User::DatabaseInUseText());
    EXPECT_FALSE(boxes.boxes()[0].text.contains(QStringLiteral("Code:")));
  }
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(archiveState(), before);
  EXPECT_EQ(listed().size(), 2);
  EXPECT_FALSE(g_bOccupied);
}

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
