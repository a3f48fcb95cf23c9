// Dragging on the folder tree of the whole main window, on a real archive:
// a multipage document dropped on a folder, then a folder dragged onto its
// own sub-folder (refused), then a plain click on another folder. The end of
// a drag runs handlers that pump events; nothing they free may still be in
// use, the viewer must not keep showing what left the folder, and the next
// click must load its folder.
//
// Offscreen the platform's drag ends at once; the same sequence with a real
// drag, its own event loop and its drag-over events runs in a child process
// on a virtual X display when one can be started.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <memory>

#include "database/dao_session.h"
#include "database/session_test_support.h"
#include "database/test_archive.h"
#include "folders/list_view.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/registry.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/imaging_control.h"
#include "shell/bars/main_toolbars.h"
#include "shell/bars/toolbar.h"
#include "shell/dispatch/action_ids.h"
#include "shell/frm_main.h"
#include "shell/main_startup.h"
#include "shell/program_hooks.h"
#include "shell/tree_drag.h"
#include "testsupport/message_box_answerer.h"
#include "viewer/main_viewer.h"
#include "viewer/testing/viewer_archive.h"

namespace {

// "Invoices" holds a three-page document; "Contracts" holds a letter and
// the sub-folder "Drafts".
class TreeDragOnArchive : public storetest::ArchiveTest {
 protected:
  void SetUp() override {
    storetest::ArchiveTest::SetUp();
    sessiontest::registerComponent();
    g_bActivated = false;
    g_bOccupied = false;
    g_bEcfMode = false;
    g_bEcfHidden = false;
    shell::Hooks() = {};
    shell::InstallProgramHooks();

    openArchive(QStringLiteral("Letters.dat"));
    invoices = addRow(QStringLiteral("Invoices"), 0, true);
    const QString sub = makeSub(1);
    fax = addRow(QStringLiteral("Fax"), invoices, false, QStringLiteral("MP[Document]"), 1);
    pages = {fax};
    for (int i = 0; i < 2; ++i)
      pages.push_back(
          addRow(QStringLiteral("Fax"), invoices, false, QStringLiteral("MC%1").arg(fax), 1));
    for (qint32 id : pages) putPicture(sub, id, viewertest::encodePage(170, 220, 1));
    contracts = addRow(QStringLiteral("Contracts"), 0, true);
    letter = addRow(QStringLiteral("Letter"), contracts, false, QVariant(), 1);
    putPicture(sub, letter, viewertest::encodePage(200, 90, 24));
    drafts = addRow(QStringLiteral("Drafts"), contracts, true);
    DAOImpl::DBClosePicbase();
    DAOImpl::DBClose();
    Registry::SetString(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                        QStringLiteral("Database"), main_);
  }
  void TearDown() override {
    startup.reset();
    window.reset();
    shell::Hooks() = {};
    g_bActivated = false;
    storetest::ArchiveTest::TearDown();
  }

  void start() {
    window = std::make_unique<frmMain>();
    window->move(0, 0);
    startup = std::make_unique<shell::MainStartup>(*window);
    startup->Create(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    startup->Activate();
  }
  folders::MainFolders& f() const { return window->Folders(); }
  QTreeWidget* tree() const { return f().tvFolders; }
  QPoint nodeAt(qint32 id) const {
    QTreeWidgetItem* node = folders::GetNode(tree(), id);
    if (!node) return {};
    tree()->scrollToItem(node);
    return tree()->visualItemRect(node).center();
  }
  void clickNode(qint32 id) {
    const QPoint at = nodeAt(id);
    QTest::mousePress(tree()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(tree()->viewport(), Qt::LeftButton, {}, at);
  }
  folders::ListRow* itemNamed(const QString& name) const {
    for (int i = 0; i < f().lvFolders->topLevelItemCount(); ++i)
      if (f().lvFolders->topLevelItem(i)->text(0) == name) return f().lvFolders->topLevelItem(i);
    return nullptr;
  }
  qint32 parentOf(qint32 id) {
    dao::Recordset rs = g_dbMain.openRecordset("SELECT Parent FROM Folders WHERE ID = ?1", {id});
    return rs.eof() ? -1 : rs.value("Parent").toInt();
  }
  QString status() const {
    QLabel* panel = window->StatusPanel(1);
    return panel ? panel->text() : QString();
  }
  bool rotateEnabled() const {
    shell::ToolbarButton* b = window->Toolbars().GetToolbarButton(shell::kActionRotate, -1);
    return b && b->Enabled();
  }

  // Shows the fax, then drops the list's selection on "Contracts" (Yes).
  void moveTheFaxByDropping() {
    clickNode(invoices);
    folders::ListRow* item = itemNamed(QStringLiteral("Fax"));
    ASSERT_NE(item, nullptr);
    const QPoint at = f().lvFolders->visualItemRect(item).center();
    QTest::mousePress(f().lvFolders->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(f().lvFolders->viewport(), Qt::LeftButton, {}, at);
    viewer::MainViewer& v = window->Viewer();
    ASSERT_TRUE(v.m_bMultiPageView);
    ASSERT_EQ(v.PageTable.size(), pages.size() + 1);
    ASSERT_TRUE(rotateEnabled());

    const QPoint target = nodeAt(contracts);
    QMimeData data;
    data.setText(folders::MakeDragText(shell::TreeDrag::kListId));
    QWidget* viewport = tree()->viewport();
    QDragEnterEvent enter(target, Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(target, Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(target, Qt::MoveAction, &data, Qt::LeftButton, {});
    testsupport::MessageBoxAnswerer yes({QMessageBox::Yes});
    QApplication::sendEvent(viewport, &drop);
    (void)QTest::qWaitFor([&] { return !yes.boxes().isEmpty(); }, 30000);
    QCoreApplication::processEvents();
    ASSERT_EQ(yes.boxes().size(), 1);
    for (qint32 id : pages) EXPECT_EQ(parentOf(id), contracts);

    // The document left the folder on show, which is empty now: so did it
    // leave the viewer, and the edits are off.
    EXPECT_EQ(f().lvFolders->topLevelItemCount(), 0);
    EXPECT_FALSE(v.m_bMultiPageView);
    EXPECT_EQ(v.PageTable.size(), 1u);
    EXPECT_NE(v.m_nShownDocumentId, fax);
    EXPECT_EQ(v.lMain->ImgHandle(), 0);
    EXPECT_FALSE(rotateEnabled());
    EXPECT_FALSE(g_bOccupied);
  }

  // A left press on "Contracts" and a move past the drag distance: the tree
  // starts the folder's drag.
  void startDraggingContracts() {
    const QPoint from = nodeAt(contracts);
    QWidget* viewport = tree()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    const QPoint to = from + QPoint(0, QApplication::startDragDistance() + 4);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), viewport->mapToGlobal(QPointF(to)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
  }

  // The folder on show is "Contracts", with the letter and the fax.
  void contractsShown() {
    EXPECT_EQ(f().GetParent(), contracts);
    EXPECT_NE(itemNamed(QStringLiteral("Letter")), nullptr);
    EXPECT_NE(itemNamed(QStringLiteral("Fax")), nullptr);
    EXPECT_TRUE(status().contains(QStringLiteral("Contracts"))) << status().toStdString();
  }
  // After the drag a click on "Invoices" opens it.
  void clickLoadsInvoices() {
    clickNode(invoices);
    EXPECT_EQ(f().GetParent(), invoices);
    EXPECT_EQ(f().lvFolders->topLevelItemCount(), 0);
    EXPECT_TRUE(status().contains(QStringLiteral("Invoices"))) << status().toStdString();
    EXPECT_FALSE(g_bOccupied);
  }

  qint32 invoices = 0, fax = 0, letter = 0, contracts = 0, drafts = 0;
  std::vector<qint32> pages;
  std::unique_ptr<frmMain> window;
  std::unique_ptr<shell::MainStartup> startup;
};

TEST_F(TreeDragOnArchive, DropThenAFolderDragThenAClick) {
  start();
  moveTheFaxByDropping();
  startDraggingContracts();
  // Offscreen the drag ends at once, released nowhere: a click on the folder.
  contractsShown();
  EXPECT_EQ(parentOf(contracts), 0);
  EXPECT_EQ(parentOf(drafts), contracts);
  clickLoadsInvoices();
}

// The child: the same sequence with the X server's drag, driven by the
// X server's own pointer, released on "Drafts", the dragged folder's own
// sub-folder: refused.
TEST_F(TreeDragOnArchive, DISABLED_RealDragOnX) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "no X display";
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is not installed";
  start();
  window->activateWindow();
  QApplication::setActiveWindow(window.get());
  moveTheFaxByDropping();
  const QPoint from = tree()->viewport()->mapToGlobal(nodeAt(contracts));
  const QPoint over = tree()->viewport()->mapToGlobal(nodeAt(drafts));
  const auto at = [](const QPoint& p) {
    return QStringList{QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
  };
  const QStringList pause = {QStringLiteral("sleep"), QStringLiteral("0.3")};
  QProcess pointer;
  pointer.start(xdotool, at(from) + pause + QStringList{QStringLiteral("mousedown"), "1"} + pause +
                             at(from + QPoint(0, 12)) + pause + at(over - QPoint(0, 2)) + pause +
                             at(over) + pause + QStringList{QStringLiteral("mouseup"), "1"});
  ASSERT_TRUE(pointer.waitForStarted(30000));
  QTRY_VERIFY_WITH_TIMEOUT(pointer.state() == QProcess::NotRunning, 60000);
  // The display's events reach the window after the pointer program ends: the release is
  // handled once the button is up and the folder it counts as a click on is shown.
  static_cast<void>(QTest::qWaitFor(
      [&] {
        return QGuiApplication::mouseButtons() == Qt::NoButton && f().GetParent() == contracts &&
               status().contains(QStringLiteral("Contracts"));
      },
      30000));
  // Refused, the drag moved nothing and counts as a click on the folder.
  EXPECT_EQ(parentOf(contracts), 0);
  EXPECT_EQ(parentOf(drafts), contracts);
  contractsShown();
  EXPECT_FALSE(g_bOccupied);
  clickLoadsInvoices();
  printf("real drag done\n");
  fflush(stdout);
}

TEST_F(TreeDragOnArchive, RealDragOnAVirtualDisplay) {
  const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
  if (xvfbRun.isEmpty()) GTEST_SKIP() << "xvfb-run is not installed";
  QProcess child;
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"),
                        QStringLiteral("-screen 0 1280x1024x24"),
                        QCoreApplication::applicationFilePath(),
                        QStringLiteral("--gtest_filter=TreeDragOnArchive.DISABLED_RealDragOnX"),
                        QStringLiteral("--gtest_also_run_disabled_tests"),
                        QStringLiteral("-platform"), QStringLiteral("xcb")});
  ASSERT_TRUE(child.waitForStarted(30000));
  if (!child.waitForFinished(120000)) {
    child.kill();
    child.waitForFinished();
  }
  const QString output = QString::fromLocal8Bit(child.readAll());
  if (output.contains(QStringLiteral("[  SKIPPED ]")) ||
      output.contains(QStringLiteral("Xvfb failed to start")))
    GTEST_SKIP() << "no X display: " << output.left(400).toStdString();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("real drag done"))) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

}  // namespace
