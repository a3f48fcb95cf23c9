#pragma once
// For tests: the main window on an archive ("Invoices" with two documents,
// an empty "Contracts", "Cabinet" with "Drawer" under it) and what one user
// action does beside another program's hold of the main database or of the
// sub database (sqlite3's BEGIN EXCLUSIVE in a second process): how often
// the action began to wait for it, which boxes it showed, which windows it
// left up.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "database/test_archive.h"
#include "editing/move_selection.h"
#include "folders/frm_destination.h"
#include "folders/list_view.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/database_in_use.h"
#include "foundations/program_state/occupied.h"
#include "foundations/window_task.h"
#include "platform/dao/lock_wait.h"
#include "shell/dispatch/action_ids.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/frm_main.h"
#include "shell/menus/main_menus.h"
#include "shell/testing/window_on_archive.h"
#include "testsupport/mail_stand_ins.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/opener_stand_in.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/test_environment.h"
#include "viewer/testing/viewer_archive.h"

namespace shelltest {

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

// What one action did beside the hold.
struct Meeting {
  int waits = 0;                                // waits for a lock it began
  QList<testsupport::MessageBoxRecord> told;    // boxes that told something
  int asked = 0;                                // questions (answered Yes)
  int windows = 0;                              // dialogs and choosers it brought up
};

class HeldWindow : public WindowOnArchive {
 protected:
  void SetUp() override {
    WindowOnArchive::SetUp();
    testsupport::MailStandIns(testsupport::makeScratchDir("heldwinmails"));
    testsupport::OpenerStandIn();
    openArchive(QStringLiteral("Letters.dat"));
    folder = addRow(QStringLiteral("Invoices"), 0, true);
    contracts = addRow(QStringLiteral("Contracts"), 0, true);
    cabinet = addRow(QStringLiteral("Cabinet"), 0, true);
    drawer = addRow(QStringLiteral("Drawer"), cabinet, true);
    sub = makeSub(1);
    for (const char* name : {"January bill", "February bill"}) {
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
  // `target`, or nullptr.
  frmDestination* moveChooserShowing(qint32 target) {
    window->Dispatch().Action(shell::kActionMove);
    const bool up = QTest::qWaitFor(
        [&] {
          frmDestination* d = window->Moves().Destination();
          return d && d->isVisible();
        },
        30000);
    frmDestination* chooser = window->Moves().Destination();
    return up && chooser->ShowFolder(target) ? chooser : nullptr;
  }
  QPoint nodeAt(qint32 id) const {
    QTreeWidget* tree = window->Folders().tvFolders;
    QTreeWidgetItem* node = folders::GetNode(tree, id);
    if (!node) return {};
    tree->scrollToItem(node);
    return tree->visualItemRect(node).center();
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
  // Each action starts from the same window: Invoices open, its first
  // document shown, the list with the focus.
  void restore() {
    if (window->Folders().GetParent() != folder || listed().size() != 2) {
      ASSERT_NO_FATAL_FAILURE(openInvoices());
    } else {
      ASSERT_NO_FATAL_FAILURE(selectFirst());
    }
  }
  // What an action may change: the rows, where they lie, and the pictures.
  QString archiveState() {
    return QStringLiteral("%1 rows, %2 in Invoices, %3 in Contracts, %4 in Cabinet, %5 unnamed "
                          "pictures")
        .arg(rowCount(QStringLiteral("SELECT ID FROM Folders")))
        .arg(rowCount(QStringLiteral("SELECT ID FROM Folders WHERE Parent = ?1"), {folder}))
        .arg(rowCount(QStringLiteral("SELECT ID FROM Folders WHERE Parent = ?1"), {contracts}))
        .arg(rowCount(QStringLiteral("SELECT ID FROM Folders WHERE Parent = ?1"), {cabinet}))
        .arg(unnamedPictures());
  }

  // Runs `gesture` while another program holds `held` whole: counts the
  // waits it began, answers its questions Yes, cancels its dialogs and
  // records its boxes. The hold ends before this returns.
  Meeting beside(const QString& held, const std::function<void()>& gesture) {
    Meeting m;
    testsupport::OtherProgramHold other(held);
    EXPECT_TRUE(other.held()) << other.output().toStdString();
    if (!other.held()) return m;
    testsupport::MessageBoxAnswerer boxes({QMessageBox::Yes});
    DialogCanceller dialogs(window.get());
    const dao::LockWaitHook before = dao::lockWaitHook();
    dao::setLockWaitHook([&m, before](dao::LockWaitPhase phase) {
      if (phase == dao::LockWaitPhase::Started) ++m.waits;
      if (before) before(phase);
    });
    gesture();
    // A window it left up (the move's chooser) is cancelled too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.windowsUp().isEmpty(); }, 20000));
    dao::setLockWaitHook(before);
    for (const auto& b : boxes.boxes()) {
      if (b.buttons & QMessageBox::Yes)
        ++m.asked;
      else
        m.told << b;
    }
    m.windows = dialogs.cancelled;
    return m;
  }

  // The action met the hold once and told it once: one box, with the
  // hold's sentence at its end and no code.
  static void expectToldOnce(const Meeting& m) {
    EXPECT_EQ(m.waits, 1);
    ASSERT_EQ(m.told.size(), 1);
    const QString text = m.told[0].text;
    EXPECT_TRUE(text.endsWith(User::DatabaseInUseText())) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Code"))) << text.toStdString();
  }
  // The action went by the hold without meeting it: no wait, and no box
  // that tells the hold (a command may say its own things, as the help's
  // that its file is not installed).
  static void expectUnmet(const Meeting& m) {
    EXPECT_EQ(m.waits, 0);
    for (const auto& b : m.told)
      EXPECT_FALSE(b.text.contains(User::DatabaseInUseText())) << b.text.toStdString();
  }
  // Each box tells the hold, with its sentence at its end and no code.
  static void expectHoldSentences(const Meeting& m) {
    for (const auto& b : m.told) {
      EXPECT_TRUE(b.text.endsWith(User::DatabaseInUseText())) << b.text.toStdString();
      EXPECT_FALSE(b.text.contains(QStringLiteral("Code"))) << b.text.toStdString();
    }
  }
  // The action met the hold at most once and told it at most once (a
  // document's picture is told in the viewer, without a box).
  static void expectAtMostOnce(const Meeting& m) {
    EXPECT_LE(m.waits, 1);
    EXPECT_LE(m.told.size(), m.waits);
    expectHoldSentences(m);
  }
  // Whatever the action did, the window is as it was: nothing changed,
  // the list keeps what it showed, no action runs, nothing is at work.
  void expectWindowAsBefore(const QString& archive, const QStringList& shown) {
    EXPECT_FALSE(User::WindowTaskRunning());
    EXPECT_FALSE(g_bOccupied);
    EXPECT_EQ(archiveState(), archive);
    EXPECT_EQ(listed(), shown);
  }

  QString sub;
  qint32 folder = 0;
  qint32 contracts = 0;
  qint32 cabinet = 0;
  qint32 drawer = 0;
};

}  // namespace shelltest
