// The whole main window as the program builds it, on a real archive: opened
// by the start-up, browsed with the mouse, zoomed from the band bar and
// closed.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>

#include "capture/frm_import.h"
#include "capture/frm_ocr.h"
#include "capture/ocr_engine_start.h"
#include "database/archive_templates.h"
#include "database/dao_session.h"
#include "database/document_kind.h"
#include "database/session_test_support.h"
#include "database/store_transaction.h"
#include "database/sub_database.h"
#include "database/test_archive.h"
#include "editing/dlg_edit.h"
#include "editing/move_selection.h"
#include "editing/raw_sql_for_tests.h"
#include "folders/dlg_new_folder.h"
#include "folders/frm_destination.h"
#include "folders/list_view.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/app_help.h"
#include "foundations/c_mru.h"
#include "foundations/frm_debug.h"
#include "foundations/message_dialogs.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/occupied.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/registry.h"
#include "foundations/test_colour_log.h"
#include "foundations/test_desktop.h"
#include "foundations/test_log.h"
#include "platform/dao/database.h"
#include "platform/dao/lock_wait.h"
#include "platform/dao/recordset.h"
#include "platform/dao/test_lock_wait_bounds.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_control.h"
#include "platform/ocr/text_pages.h"
#include "platform/print/testing/dialog_answer.h"
#include "platform/print/testing/pdf_probe.h"
#include "platform/ui/lock_wait_pump.h"
#include "platform/ui/twips.h"
#include "search/dlg_search.h"
#include "shell/bars/cool_bar.h"
#include "shell/bars/main_toolbars.h"
#include "shell/dispatch/action_ids.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/document_list_items.h"
#include "shell/frm_main.h"
#include "shell/layout/geometry_store.h"
#include "shell/layout/main_layout.h"
#include "shell/main_startup.h"
#include "shell/menus/main_menus.h"
#include "shell/program_hooks.h"
#include "shell/settings/settings_host.h"
#include "shell/shutdown/shut_down.h"
#include "shell/shutdown/signal_notifier.h"
#include "shell/tree_drag.h"
#include "shell/testing/window_on_archive.h"
#include "testsupport/hang_guard.h"
#include "testsupport/menu_entry.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/mouse_buttons.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/own_program_folder.h"
#include "testsupport/test_environment.h"
#include "testsupport/virtual_display.h"
#include "testsupport/window_manager_close.h"
#include "viewer/main_viewer.h"
#include "viewer/testing/viewer_archive.h"
#include "viewer/viewer_math.h"

namespace {

// Answers the next file dialog with `choice`.
class FileDialogAnswer : public QObject {
 public:
  explicit FileDialogAnswer(QString choice) : choice_(std::move(choice)) {
    connect(&timer_, &QTimer::timeout, this, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      timer_.stop();
      answered = true;
      dialog->selectFile(choice_);
      QMetaObject::invokeMethod(dialog, "accept");
    });
    timer_.start(5);
  }
  bool answered = false;

 private:
  QString choice_;
  QTimer timer_;
};

QByteArray textPage(const QString& text) {
  imaging::ImageHolder holder;
  holder.setImage(imaging::ImageBuffer::fromQImage(
      textpages::render(text, 300, 210, 60).convertToFormat(QImage::Format_Grayscale8)));
  QByteArray bytes;
  holder.ImgSaveMemory(bytes, imaging::kFormatPngStore, 8, -2);
  return bytes;
}

bool hasMemos(dao::Database& db) { return db.tableNames().contains(QStringLiteral("Memos")); }

// An archive "Letters" with a folder "Invoices" holding two one-page
// documents of different widths.
class MainWindowOnArchive : public shelltest::WindowOnArchive {
 protected:
  void SetUp() override {
    shelltest::WindowOnArchive::SetUp();
    openArchive(QStringLiteral("Letters.dat"));
    folder = addRow(QStringLiteral("Invoices"), 0, true);
    sub = makeSub(1);
    january = addRow(QStringLiteral("January"), folder, false, QVariant(), 1);
    february = addRow(QStringLiteral("February"), folder, false, QVariant(), 1);
    putPicture(sub, january, viewertest::encodePage(120, 80, 24));
    putPicture(sub, february, viewertest::encodePage(200, 90, 24));
    contracts = addRow(QStringLiteral("Contracts"), 0, true);
    terms = addRow(QStringLiteral("Terms"), contracts, false, QVariant(), 1);
    putPicture(sub, terms, textPage(kTerms));
    openAtStart();
  }

  static folders::ListRow* itemNamed(folders::ListView* list, const QString& name) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->topLevelItem(i)->text(0) == name) return list->topLevelItem(i);
    return nullptr;
  }

  void pressButton(std::int16_t tag) {
    shell::ToolbarButton* b = window->Toolbars().GetToolbarButton(tag, -1);
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(qobject_cast<QAbstractButton*>(b->Widget()), Qt::LeftButton);
  }
  // The entry selected by a click and the list given the keyboard focus in
  // the active window, as the user leaves it before a key or a command that
  // acts on the focused list.
  bool selectWithFocus(const QString& name) {
    folders::ListView* list = window->Folders().lvFolders;
    folders::ListRow* item = itemNamed(list, name);
    if (item == nullptr) return false;
    click(list, item);
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get())) return false;
    list->setFocus();
    return QTest::qWaitFor([list] { return QApplication::focusWidget() == list; }, 20000);
  }
  void showDocument(qint32 parent, const QString& name) {
    folders::MainFolders& f = window->Folders();
    click(f.tvFolders, folders::GetNode(f.tvFolders, parent));
    click(f.lvFolders, itemNamed(f.lvFolders, name));
  }
  static qint32 parentOf(qint32 id) {
    return g_dbMain.openRecordset("SELECT Parent FROM Folders WHERE ID = ?1", {id})
        .value("Parent")
        .toInt();
  }
  // Waits for the move chooser, shows `destination` in it and confirms.
  void chooseDestination(qint32 destination) {
    // The choice that opens it reaches the chooser through the event loop,
    // later on a slow machine than on a quick one.
    const bool opened = QTest::qWaitFor(
        [&] {
          frmDestination* shown = window->Moves().Destination();
          return shown && shown->isVisible();
        },
        60000);
    ASSERT_TRUE(opened) << "the chooser did not open";
    frmDestination* chooser = window->Moves().Destination();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(chooser->ShowFolder(destination));
    QTest::mouseClick(chooser->cmdOk, Qt::LeftButton);
  }
  // Chooses the menu entry `entry` in the next pop-up that opens, once `pick`
  // runs; `pick` stops once it chose.
  void chooseInNextPopUp(QTimer& pick, const QString& entry) {
    QObject::connect(&pick, &QTimer::timeout, [this, &pick, entry] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      pick.stop();
      testsupport::ChooseMenuEntry(menu, window->Menus().Item(entry));
    });
  }
  // A right press on the folder's node and `entry` chosen in its pop-up.
  void popUpTreeEntry(qint32 id, const QString& entry) {
    folders::MainFolders& f = window->Folders();
    QTimer pick;
    chooseInNextPopUp(pick, entry);
    QTreeWidgetItem* node = folders::GetNode(f.tvFolders, id);
    ASSERT_NE(node, nullptr);
    f.tvFolders->scrollToItem(node);
    pick.start(10);
    QTest::mousePress(f.tvFolders->viewport(), Qt::RightButton, {},
                      f.tvFolders->visualItemRect(node).center());
    testsupport::releaseMouseButtons();  // over the pop-up, gone by now
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pick.isActive(); }, 60000))
        << "the tree's pop-up did not open";
  }
  // A right press on the document list's item and the pop-up's Merge entry
  // chosen (Split, on a multipage document).
  void popUpListMerge(folders::ListRow* item) {
    folders::MainFolders& f = window->Folders();
    QTimer pick;
    chooseInNextPopUp(pick, QStringLiteral("miMerge"));
    pick.start(10);
    QTest::mousePress(f.lvFolders->viewport(), Qt::RightButton, {}, f.lvFolders->visualItemRect(item).center());
    testsupport::releaseMouseButtons();  // over the pop-up, gone by now
  }

  // A multipage document of `pages` pages under parent, named "name" and
  // "name - 02" ... for its later pages, each with a picture; its row ids
  // by page.
  QList<qint32> addMultipage(const QString& name, qint32 parent, int pages) {
    QList<qint32> ids;
    for (int k = 1; k <= pages; ++k) {
      const QString pageName = k == 1 ? name : QStringLiteral("%1 - %2").arg(name).arg(k, 2, 10, QLatin1Char('0'));
      const QVariant template1 =
          k == 1 ? archive::multipageHeadTemplate(pageName) : archive::multipageFollowTemplate(ids.value(0));
      const qint32 id = addRow(pageName, parent, false, template1, 1);
      g_dbMain.execute(QStringLiteral("UPDATE FOLDERS SET PAGE = ?1 WHERE ID = ?2"), {k, id});
      putPicture(sub, id, viewertest::encodePage(100 + 10 * k, 80, 24));
      ids << id;
    }
    return ids;
  }
  // The Location cells of the search results, in list order.
  QStringList foundLocations() {
    QStringList l;
    folders::ListView* hits = window->Folders().lvSearchResults;
    for (int i = 0; i < hits->topLevelItemCount(); ++i) l << hits->topLevelItem(i)->text(1);
    return l;
  }

  static constexpr const char* kTerms = "Payment is due within thirty days of this invoice.";
  QString sub;
  qint32 folder = 0;
  qint32 contracts = 0;
  qint32 terms = 0;
  qint32 january = 0;
  qint32 february = 0;
};

TEST_F(MainWindowOnArchive, OpensBrowsesZoomsAndSavesItsGeometry) {
  start();
  ASSERT_TRUE(g_bActivated);
  EXPECT_EQ(g_sOpenDatabase, main_);
  EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("[Letters]")))
      << window->windowTitle().toStdString();

  folders::MainFolders& f = window->Folders();
  QTreeWidgetItem* node = folders::GetNode(f.tvFolders, folder);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->text(0), QStringLiteral("Invoices"));

  click(f.tvFolders, node);
  EXPECT_EQ(f.GetParent(), folder);
  ASSERT_EQ(f.lvFolders->topLevelItemCount(), 2);

  viewer::MainViewer& v = window->Viewer();
  const struct {
    const char* name;
    qint32 id;
    int width;
  } documents[] = {{"January", january, 120}, {"February", february, 200}};
  for (const auto& d : documents) {
    SCOPED_TRACE(d.name);
    click(f.lvFolders, itemNamed(f.lvFolders, QString::fromLatin1(d.name)));
    EXPECT_EQ(v.m_nShownDocumentId, d.id);
    EXPECT_EQ(v.lMain->ImgWidth(), d.width);
  }

  // Next and previous step through the list on show.
  shell::MainToolbars& bars = window->Toolbars();
  const auto press = [&](std::int16_t tag) {
    shell::ToolbarButton* b = bars.GetToolbarButton(tag, -1);
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(qobject_cast<QAbstractButton*>(b->Widget()), Qt::LeftButton);
  };
  const int shownRow = f.lvFolders->indexOfTopLevelItem(f.lvFolders->currentItem());
  press(shownRow == 0 ? shell::kActionNext : shell::kActionPrevious);
  EXPECT_EQ(v.m_nShownDocumentId, january);
  EXPECT_EQ(v.lMain->ImgWidth(), 120);
  EXPECT_EQ(f.lvFolders->currentItem()->text(0), QStringLiteral("January"));

  // The zoom-in button of the band bar: the box the user sees follows.
  auto* zoomIn = qobject_cast<QAbstractButton*>(
      bars.GetToolbarButton(shell::kActionZoomIn, 4)->Widget());
  ASSERT_NE(zoomIn, nullptr);
  const QString before = bars.cmbZoom()->text();
  QTest::mouseClick(zoomIn, Qt::LeftButton);
  EXPECT_NE(bars.cmbZoom()->text(), before);
  EXPECT_EQ(bars.cmbZoom()->text(), v.Zoom().cmbZoom->text());
  // Typed into the band bar's box, a zoom reaches the viewer.
  bars.cmbZoom()->setFocus();
  bars.cmbZoom()->selectAll();
  QTest::keyClicks(bars.cmbZoom(), QStringLiteral("50"));
  QTest::keyClick(bars.cmbZoom(), Qt::Key_Return);
  EXPECT_EQ(v.Zoom().GetZoomPercent(), 50);
  EXPECT_EQ(bars.cmbZoom()->text(), QStringLiteral("50 %"));
  EXPECT_DOUBLE_EQ(v.Zoom().g_sngZoom, 50);
  // Ctrl and "+" on the document list zoom in too.
  QTest::keyClick(f.lvFolders, Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_EQ(bars.cmbZoom()->text(), QStringLiteral("55 %"));

  // Closing saves the geometry (a column width of the document list
  // included) and closes the archive.
  f.lvFolders->setColumnWidth(0, 123);
  const double splitter = window->Layout().Panes().imgSplitterV.Left;
  EXPECT_TRUE(window->close());
  const QString key = shell::GeometryKey();
  EXPECT_EQ(Registry::GetDWORDDefault(HKEY_CURRENT_USER, key, QStringLiteral("a"), -1),
            std::lround(123 * ui::twipsPerPixelX()));
  EXPECT_EQ(Registry::GetDWORDDefault(HKEY_CURRENT_USER, key, QStringLiteral("f"), -1),
            std::lround(splitter));
  EXPECT_TRUE(g_sOpenDatabase.isEmpty());
}

// Tab on the real window runs list, viewer pane, tree and back to the list;
// in the viewer pane Page Down turns the page of a multipage document.
TEST_F(MainWindowOnArchive, TabCyclesListViewerTreeAndPageDownTurnsThePage) {
  ASSERT_EQ(DAOImpl::DBOpen(main_, false, false, storetest::version5()), 0);
  const qint32 faxes = addRow(QStringLiteral("Faxes"), 0, true);
  const QByteArray page = viewertest::encodePage(1700, 2200, 8);
  qint32 head = 0;
  for (int n = 1; n <= 5; ++n) {
    const QVariant mark = n == 1 ? QVariant(QStringLiteral("MP[Document]"))
                                 : QVariant(QStringLiteral("MC%1").arg(head));
    const qint32 id = addRow(n == 1 ? QStringLiteral("Fax") : QStringLiteral("Fax %1").arg(n),
                             faxes, false, mark, 1);
    if (n == 1) head = id;
    g_dbMain.execute(QStringLiteral("UPDATE FOLDERS SET PAGE = ?1 WHERE ID = ?2"), {n, id});
    putPicture(sub, id, page);
  }
  DAOImpl::DBClose();
  start();
  folders::MainFolders& f = window->Folders();
  viewer::MainViewer& v = window->Viewer();
  showDocument(faxes, QStringLiteral("Fax"));
  ASSERT_TRUE(v.m_bMultiPageView);
  ASSERT_EQ(v.CurrentPageIndex, 1);
  pressButton(shell::kActionFitPage);  // one page fills the pane
  ASSERT_EQ(v.Zoom().m_nZoomMode, viewer::kFitPage);

  f.lvFolders->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), f.lvFolders);
  QTest::keyClick(f.lvFolders, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), v.picViewPort);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
  EXPECT_EQ(v.CurrentPageIndex, 2);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), f.tvFolders);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), f.lvFolders);
}

// A right click on a single page opens the viewer's pop-up; closed with
// Escape it leaves the page the focus. The page's keys then do what they do
// on the viewport: the characters whose key numbers are other keys' codes
// in the key table do nothing, Delete asks to delete the document, Ctrl and
// + zoom in and Tab goes on to the folder tree.
TEST_F(MainWindowOnArchive, ThePageAfterItsPopUpTakesTheViewportsKeys) {
  start();
  folders::MainFolders& f = window->Folders();
  viewer::MainViewer& v = window->Viewer();
  showDocument(folder, QStringLiteral("January"));
  ASSERT_EQ(v.m_nShownDocumentId, january);
  ASSERT_FALSE(v.m_bMultiPageView);
  imaging::ImagingControl* page = v.lMain;
  ASSERT_TRUE(page->isVisible());

  QTimer escape;
  QObject::connect(&escape, &QTimer::timeout, [&] {
    QWidget* menu = QApplication::activePopupWidget();
    if (!menu) return;
    escape.stop();
    QTest::keyClick(menu, Qt::Key_Escape);
  });
  escape.start(10);
  QTest::mousePress(page, Qt::RightButton, {}, QPoint(10, 10));
  testsupport::releaseMouseButtons();  // over the pop-up, gone by now
  ASSERT_TRUE(QTest::qWaitFor([&] { return !escape.isActive(); }, 60000))
      << "the page's pop-up did not open";
  ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 10000));
  // The pop-up's right-click left the focus on the page. A window manager
  // activates the window again once the pop-up has gone; the offscreen
  // platform does that at a moment of its own, so the test does it.
  QApplication::setActiveWindow(window.get());
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == page; }, 10000))
      << "the focus is not on the page";

  testsupport::MessageBoxAnswerer answerer({QMessageBox::No});
  const QString zoom = v.Zoom().cmbZoom->text();
  for (const char c : {'.', '!', '"', '%', '&', '\'', '('}) {
    SCOPED_TRACE(c);
    QTest::keyClick(page, c);
    QCoreApplication::processEvents();
    EXPECT_TRUE(answerer.boxes().isEmpty());
    EXPECT_EQ(v.Zoom().cmbZoom->text(), zoom);
    EXPECT_EQ(QApplication::focusWidget(), page);
  }
  EXPECT_EQ(f.lvFolders->topLevelItemCount(), 2);

  // Ctrl and + zoom in and leave the focus on the page, so the next key
  // (Delete) reaches it and not the zoom box.
  QTest::keyClick(page, Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_NE(v.Zoom().cmbZoom->text(), zoom);
  ASSERT_EQ(QApplication::focusWidget(), page);

  QTest::keyClick(page, Qt::Key_Delete);
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].text,
            QStringLiteral("Are you sure you want to delete the document 'January'?"));
  EXPECT_EQ(f.lvFolders->topLevelItemCount(), 2);  // answered No

  // The offscreen platform gives the window back its activation only when
  // asked, after the box. The delete's end gives the focus to the document
  // list, also when answered No, and the window's freeing leaves it there.
  QApplication::setActiveWindow(window.get());
  EXPECT_EQ(QApplication::focusWidget(), f.lvFolders);
  page->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), page);
  QTest::keyClick(page, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), f.tvFolders);
  EXPECT_EQ(answerer.boxes().size(), 1);
}

// A page's pop-up entry that lays the strip out anew runs inside the page's
// right click, and Qt goes on with the click once the entry is done: the
// program goes on with the document's right pages, and no control of a
// page that went is left behind. Each case has a document of its own,
// three pages 300, 310 and 320 pixels wide.
TEST_F(MainWindowOnArchive, PagePopUpEntriesThatLayTheStripOutAnewLeaveTheProgramRunning) {
  struct Case {
    const char* name;
    int page;           // the page clicked, then right-clicked
    QStringList path;   // the pop-up's entries, the submenu's first
    bool region;        // a region is drawn on the page instead of a click
    QList<int> widths;  // the pages' widths afterwards; 0: the region's
  };
  const QStringList deletePage{QStringLiteral("piPage"), QStringLiteral("piDeletePage")};
  const Case cases[] = {
      {"middle page deleted", 2, deletePage, false, {300, 320}},
      {"last page deleted", 3, deletePage, false, {300, 310}},
      {"first page deleted", 1, deletePage, false, {310, 320}},
      {"middle page rotated", 2, {QStringLiteral("piPage"), QStringLiteral("piRotate")}, false,
       {300, 400, 320}},
      {"middle page cropped", 2, {QStringLiteral("piSelection"), QStringLiteral("piCrop")}, true,
       {300, 0, 320}},
      {"memo on the last page", 3, {QStringLiteral("piPage"), QStringLiteral("piPostIt")}, false,
       {300, 310, 320}},
  };
  ASSERT_EQ(DAOImpl::DBOpen(main_, false, false, storetest::version5()), 0);
  const qint32 letters = addRow(QStringLiteral("Letters"), 0, true);
  for (const Case& c : cases) {
    qint32 head = 0;
    for (int n = 1; n <= 3; ++n) {
      const QVariant mark = n == 1 ? QVariant(QStringLiteral("MP[Document]"))
                                   : QVariant(QStringLiteral("MC%1").arg(head));
      const qint32 id = addRow(QString::fromUtf8(c.name), letters, false, mark, 1);
      if (n == 1) head = id;
      g_dbMain.execute(QStringLiteral("UPDATE FOLDERS SET PAGE = ?1 WHERE ID = ?2"), {n, id});
      putPicture(sub, id, viewertest::encodePage(290 + 10 * n, 400, 8));
    }
  }
  DAOImpl::DBClosePicbase();
  DAOImpl::DBClose();
  start();
  folders::MainFolders& f = window->Folders();
  viewer::MainViewer& v = window->Viewer();
  const auto control = [&v](int page) -> imaging::ImagingControl* {
    if (page < 1 || page >= int(v.PageTable.size()) || !v.PageTable[page].bLoaded) return nullptr;
    const int index = v.PageTable[page].nControlIndex;
    return index < int(v.lPage.size()) ? v.lPage[index].data() : nullptr;
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    showDocument(letters, QString::fromUtf8(c.name));
    ASSERT_TRUE(v.m_bMultiPageView);
    ASSERT_EQ(v.g_nPageCount, 3);
    v.JumpToPage(c.page);
    imaging::ImagingControl* page = control(c.page);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible());
    // Through the window, as the platform delivers a user's clicks, so that
    // Qt's own handling after the page's handler runs as well.
    QWindow* handle = window->windowHandle();
    const auto at = [&](int x, int y) { return page->mapTo(window.get(), QPoint(x, y)); };
    const int to = c.region ? 60 : 10;
    QTest::mousePress(handle, Qt::LeftButton, {}, at(10, 10));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at(to, to));
    ASSERT_EQ(v.CurrentPageIndex, c.page);
    ASSERT_EQ(page->ImgRegionExists(), c.region);
    QList<int> expected = c.widths;
    for (int& w : expected)
      if (w == 0) w = page->ImgRegionWidth();

    testsupport::MessageBoxAnswerer answerer({QMessageBox::Yes});
    int step = 0;
    QTimer walk;
    QObject::connect(&walk, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu || !menu->isVisible() || step >= c.path.size()) return;
      QAction* entry = window->Menus().Item(c.path[step]);
      if (!menu->actions().contains(entry)) return;
      ++step;
      // A click on an entry closes every pop-up before the entry runs.
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    });
    walk.start(10);
    QTest::mousePress(handle, Qt::RightButton, {}, at(20, 20));
    testsupport::releaseMouseButtons();  // over the pop-up, gone by now
    walk.stop();
    ASSERT_EQ(step, c.path.size()) << "the pop-up's entry was not chosen";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_FALSE(g_bOccupied);
    EXPECT_TRUE(window->isEnabled());
    for (auto* shown :
         v.picViewPort->findChildren<imaging::ImagingControl*>(Qt::FindDirectChildrenOnly))
      EXPECT_TRUE(shown == v.lMain ||
                  std::find(v.lPage.begin(), v.lPage.end(), shown) != v.lPage.end())
          << "a control outside the strip";
    ASSERT_TRUE(v.m_bMultiPageView);
    ASSERT_EQ(v.g_nPageCount, expected.size());
    QList<int> widths;
    for (int i = 1; i <= v.g_nPageCount; ++i) {
      v.JumpToPage(i);
      imaging::ImagingControl* shown = control(i);
      ASSERT_NE(shown, nullptr) << i;
      widths << shown->ImgWidth();
    }
    EXPECT_EQ(widths, expected);
    if (c.path.contains(QStringLiteral("piPostIt"))) {
      ASSERT_LT(c.page, int(v.PageTable.size()));
      const std::shared_ptr<viewer::CMemo>& memo = v.PageTable[c.page].Memo;
      EXPECT_TRUE(memo && memo->HasMemo()) << "the page got no memo";
    }
    folders::ListRow* item = f.lvFolders->currentItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(1), QString::number(expected.size()));
  }
}

// Keypad + and - raise and lower the number at the end of the selected
// document's name where the archive may be changed; on a read-only archive
// (by its mode, behind a link, which the start leaves as it is) they change
// nothing and show no box.
TEST_F(MainWindowOnArchive, KeypadPlusAndMinusRenumberOnlyWhereTheArchiveMayChange) {
  ASSERT_EQ(DAOImpl::DBOpen(main_, false, false, storetest::version5()), 0);
  const qint32 doc = addRow(QStringLiteral("doc 01"), folder, false, QVariant(), 1);
  putPicture(sub, doc, viewertest::encodePage(100, 80, 24));
  DAOImpl::DBClosePicbase();
  DAOImpl::DBClose();
  const auto stored = [doc] {
    return g_dbMain.openRecordset("SELECT Name FROM Folders WHERE ID = ?1", {doc})
        .value("Name")
        .toString();
  };
  const QString target = testsupport::makeScratchDir("target") + QStringLiteral("/Letters.dat");
  const auto bytes = [&target] {
    QFile file(target);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const struct {
    const char* what;
    bool readOnly;
    const char* afterPlus;
    const char* afterMinus;
  } cases[] = {
      {"writable", false, "doc 02", "doc 01"},
      {"read-only", true, "doc 01", "doc 01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.readOnly) {
      ASSERT_TRUE(QFile::rename(main_, target));
      ASSERT_TRUE(QFile::link(target, main_));
      ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
    }
    const QByteArray before = bytes();
    // The start warns of a read-only archive.
    testsupport::MessageBoxAnswerer answerer;
    g_bActivated = false;
    start();
    ASSERT_EQ(g_bReadOnlyDatabase, c.readOnly);
    const qsizetype startBoxes = answerer.boxes().size();
    folders::MainFolders& f = window->Folders();
    showDocument(folder, QStringLiteral("doc 01"));
    folders::ListRow* item = f.lvFolders->currentItem();
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->text(0), QStringLiteral("doc 01"));
    f.lvFolders->setFocus();
    QTest::keyClick(f.lvFolders, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(item->text(0), QString::fromLatin1(c.afterPlus));
    EXPECT_EQ(stored(), QString::fromLatin1(c.afterPlus));
    QTest::keyClick(f.lvFolders, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(item->text(0), QString::fromLatin1(c.afterMinus));
    EXPECT_EQ(stored(), QString::fromLatin1(c.afterMinus));
    EXPECT_EQ(f.lvFolders->currentItem(), item);
    for (qsizetype i = startBoxes; i < answerer.boxes().size(); ++i)
      ADD_FAILURE() << "a box: " << answerer.boxes()[i].text.toStdString();
    capture::waitForOcrEngine();
    startup.reset();
    window.reset();
    DAOImpl::DBClosePicbase();
    DAOImpl::DBClose();
    if (c.readOnly) {
      EXPECT_TRUE(bytes() == before) << "the read-only archive changed";
    }
  }
}

// F1 and Help > Contents... hand the manual to the program the desktop
// associates with its pages; without one the user is told, instead of a
// desktop opener that starts, finds nothing and shows nothing.
TEST_F(MainWindowOnArchive, F1AndTheHelpMenuReachTheBrowserOrSayThereIsNone) {
  start();
  folders::MainFolders& f = window->Folders();
  const QString manual = QFileInfo(AppHelp::DefaultHelpFile()).absoluteFilePath();
  ASSERT_TRUE(QFileInfo(manual).isFile());
  {
    TestDesktop desktop;
    const QString browser = desktop.recorder("browser");
    desktop.write(TestDesktop::SystemApplications, "test-browser.desktop",
                  TestDesktop::entry("Browser", browser.toUtf8() + " %u", "text/html;"));
    testsupport::MessageBoxAnswerer answerer;
    f.lvFolders->setFocus();
    QTest::keyClick(f.lvFolders, Qt::Key_F1);
    EXPECT_EQ(desktop.recorded("browser"), (QStringList{manual}));
    QFile::remove(desktop.recordFile("browser"));
    window->Menus().Item("miDisplayHelp")->trigger();
    EXPECT_EQ(desktop.recorded("browser"), (QStringList{manual}));
    EXPECT_TRUE(answerer.boxes().isEmpty());
  }
  TestDesktop desktop;  // nothing for HTML pages
  testsupport::MessageBoxAnswerer answerer;
  f.lvFolders->setFocus();
  QTest::keyClick(f.lvFolders, Qt::Key_F1);
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].text, "Unable to display help!");
  window->Menus().Item("miDisplayHelp")->trigger();
  ASSERT_EQ(answerer.boxes().size(), 2);
  EXPECT_EQ(answerer.boxes()[1].text, "The file '" + AppHelp::DefaultHelpFile() +
                                          "' could not be opened. Please check if there are any "
                                          "programs associated with this file.");
  EXPECT_TRUE(window->isEnabled());
}

// As a window manager does: when another window of the program goes, the
// main window is the active one again at once (the offscreen platform
// activates it only when the events are next handled).
class WindowManagerStandIn : public QObject {
 public:
  explicit WindowManagerStandIn(QWidget* main) : main_(main) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && watched != main_ && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow() && main_->isVisible())
      QApplication::setActiveWindow(main_);
    return false;
  }

 private:
  QWidget* main_;
};

// Enter on a stored file and F1 each start their program once. The open
// waits for the program, then gives the focus back to the list, where the
// key went on to the list's own Enter and opened the file a second time.
TEST_F(MainWindowOnArchive, EnterAndF1StartTheirProgramOnce) {
  ASSERT_EQ(DAOImpl::DBOpen(main_, false, false, storetest::version5()), 0);
  const qint32 note = addRow(QStringLiteral("Note"), folder, false, QStringLiteral("FFSTR_TXT"), 1);
  putPicture(sub, note, QByteArray("A note kept as a text file.\n"));
  DAOImpl::DBClosePicbase();
  DAOImpl::DBClose();
  start();  // the start finds the program's components in the desktop's folders
  TestDesktop desktop;
  // Each start adds its file to the list of starts.
  const QString starts = testsupport::makeScratchDir("starts") + "/starts";
  const QString program = desktop.program(
      "program", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(starts) + "'\n");
  desktop.write(TestDesktop::SystemApplications, "test-program.desktop",
                TestDesktop::entry("Program", program.toUtf8() + " %f", "text/plain;text/html;"));
  const auto started = [&] {
    QFile f(starts);
    QStringList files;
    if (f.open(QIODevice::ReadOnly))
      files = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    return files;
  };
  WindowManagerStandIn windowManager(window.get());
  folders::MainFolders& f = window->Folders();
  click(f.tvFolders, folders::GetNode(f.tvFolders, folder));
  folders::ListRow* item = itemNamed(f.lvFolders, QStringLiteral("Note"));
  ASSERT_NE(item, nullptr);
  f.lvFolders->setCurrentItem(item);
  const struct {
    Qt::Key key;
    const char* what;
  } keys[] = {{Qt::Key_Return, "Note"}, {Qt::Key_F1, "index.htm"}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.what);
    QFile::remove(starts);
    testsupport::MessageBoxAnswerer answerer;
    f.lvFolders->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), f.lvFolders);
    QTest::keyClick(f.lvFolders, k.key);
    // F1 does not wait for its program: wait for it here, and then a while
    // longer for a second start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !started().isEmpty(); }, 10000));
    QTest::qWait(300);
    const QStringList files = started();
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
    EXPECT_TRUE(QFileInfo(files[0]).fileName().contains(QLatin1String(k.what)))
        << files[0].toStdString();
    EXPECT_TRUE(answerer.boxes().isEmpty());
  }
}

// A close by the window's close box and one by a termination signal both
// end the log with the release order's last lines: the recognition window
// is unloaded before them, not when the objects go afterwards.
TEST_F(MainWindowOnArchive, ACloseEndsTheLogWithTheReleaseOrdersLastLines) {
  const QString tail = QStringLiteral("Remove temporary files\r\nClose application\r\n");
  for (const bool bySignal : {false, true}) {
    SCOPED_TRACE(bySignal ? "termination signal" : "close box");
    TestLog log;
    g_bActivated = false;
    start();
    ASSERT_TRUE(g_bActivated);
    if (bySignal) {
      shell::SignalNotifier notifier;
      ASSERT_TRUE(notifier.Installed());
      QObject::connect(&notifier, &shell::SignalNotifier::Received, window.get(), [this] {
        shell::ExpectCloseMode(shell::vbAppTaskManager);
        window->close();
      });
      ASSERT_EQ(std::raise(SIGTERM), 0);
      static_cast<void>(QTest::qWaitFor([this] { return window->isHidden(); }, 30000));
      EXPECT_TRUE(window->isHidden());
    } else {
      // The platform window's close is the window manager's: a spontaneous
      // close event, as the close box gives.
      ASSERT_NE(window->windowHandle(), nullptr);
      window->windowHandle()->close();
      EXPECT_TRUE(window->isHidden());
    }
    EXPECT_TRUE(g_sOpenDatabase.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    startup.reset();
    window.reset();
    QCoreApplication::processEvents();
    const QString text = log.text();
    EXPECT_TRUE(text.endsWith(tail)) << text.right(300).toStdString();
    const qsizetype unloading = text.lastIndexOf(QStringLiteral("OCR: Unloading engine"));
    EXPECT_GE(unloading, 0);
    EXPECT_LT(unloading, text.lastIndexOf(QStringLiteral("Remove temporary files")));
    EXPECT_EQ(text.count(QStringLiteral("OCR: Unloading engine")), 1);
  }
}

// A close of the window that comes while a click on a document waits for
// another program's hold of the archive is taken once the wait is over: the
// window closes, the archive released.
TEST_F(MainWindowOnArchive, ACloseDuringAWaitIsTakenOnceTheWaitIsOver) {
  const daotest::ScopedLockWaitBounds bounds({.readMs = 60000, .writeMs = 60000});
  ui::InstallLockWaitPump();
  start();
  folders::MainFolders& f = window->Folders();
  click(f.tvFolders, folders::GetNode(f.tvFolders, folder));
  testsupport::OtherProgramHold other(main_);
  ASSERT_TRUE(other.held()) << other.output().toStdString();
  // Another window of the program, painted during the wait: from there the
  // main window's platform window is closed, and the other program lets go.
  struct Painted : QWidget {
    QPointer<QWidget> target;
    testsupport::OtherProgramHold* hold = nullptr;
    bool closed = false;
    void paintEvent(QPaintEvent*) override {
      QPainter(this).fillRect(rect(), Qt::white);
      if (!closed && dao::lockWaitActive() && target && target->windowHandle()) {
        closed = true;
        target->windowHandle()->close();
        hold->release();
      }
      if (!closed) update();
    }
  } painted;
  painted.target = window.get();
  painted.hold = &other;
  painted.resize(100, 60);
  painted.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&painted));
  // The click reads the document anew: it waits for the other program.
  click(f.lvFolders, itemNamed(f.lvFolders, QStringLiteral("January")));
  dao::setLockWaitHook({});
  ASSERT_TRUE(painted.closed);
  // A guard against a hang only.
  static_cast<void>(QTest::qWaitFor([this] { return window->isHidden(); }, 20000));
  EXPECT_TRUE(window->isHidden());
  EXPECT_TRUE(g_sOpenDatabase.isEmpty());
}

// The child, on a virtual display managed by openbox: Alt+F4 while a
// command waits for another program's hold of the archive. Delete and the
// keypad's +, their first look at the entry waiting until it runs out: the
// window closes once the box that says why is answered, with no further
// input.
TEST_F(MainWindowOnArchive, DISABLED_AWindowManagersCloseDuringAWaitUnderOpenbox) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "no X display";
  if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
    GTEST_SKIP() << "xdotool is not installed";
  QProcess wm;
  ASSERT_TRUE(testsupport::startOpenbox(wm)) << "openbox did not start";
  ui::InstallLockWaitPump();
  const struct Case {
    const char* what;
    bool del;
  } cases[] = {{"delete", true}, {"keypad +", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const daotest::ScopedLockWaitBounds bounds({.readMs = 60000, .writeMs = 60000});
    g_bActivated = false;
    start();
    showDocument(folder, QStringLiteral("January"));
    folders::MainFolders& f = window->Folders();
    testsupport::OtherProgramHold other(main_);
    ASSERT_TRUE(other.held()) << other.output().toStdString();
    // Another window of the program, painted during the wait: from there
    // Alt+F4 is pressed once the command waits, and once the close has
    // reached the program the wait runs out at its next step.
    struct Painted : QWidget {
      testsupport::WindowManagerClose altF4;
      bool asked = false;
      void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Qt::white);
        if (dao::lockWaitActive()) {
          if (!asked) asked = altF4.press();
          if (altF4.arrived()) dao::setLockWaitBounds({.readMs = 0, .writeMs = 0});
        }
        update();
      }
    } painted;
    painted.resize(100, 60);
    ASSERT_TRUE(testsupport::showManaged(painted));
    ASSERT_TRUE(testsupport::giveFocus(testsupport::xWindowId(*window)));
    f.lvFolders->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == f.lvFolders; }, 20000));
    // The boxes are answered once on the screen, as a user answers them.
    testsupport::MessageBoxAnswerer boxes({QMessageBox::Yes, QMessageBox::Ok},
                                          testsupport::MessageBoxAnswerer::When::OnceShown);
    if (c.del) {
      window->Dispatch().Action(shell::kActionDelete);
    } else {
      QTest::keyClick(f.lvFolders, Qt::Key_Plus, Qt::KeypadModifier);
    }
    EXPECT_TRUE(painted.asked);
    EXPECT_TRUE(painted.altF4.arrived());
    // A guard against a hang only: the close comes without further input.
    static_cast<void>(
        QTest::qWaitFor([this] { return window->isHidden(); }, testsupport::hangGuardMs(20000)));
    EXPECT_TRUE(window->isHidden());
    EXPECT_TRUE(g_sOpenDatabase.isEmpty());
    EXPECT_FALSE(g_bOccupied);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text,
              "Another program is using the database. Please try again later.");
    other.release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    startup.reset();
    window.reset();
  }
  testsupport::endUnderOpenbox(wm, "closes during waits looked at");
}

TEST_F(MainWindowOnArchive, AWindowManagersCloseDuringAWaitIsCarriedOutAfterIt) {
  testsupport::expectChildOnVirtualDisplayPassed(
      QStringLiteral("MainWindowOnArchive.DISABLED_AWindowManagersCloseDuringAWaitUnderOpenbox"),
      testsupport::hangGuardMs(280000), "closes during waits looked at");
}

TEST_F(MainWindowOnArchive, ARecentArchiveReplacesTheOneOnShow) {
  start();
  folders::MainFolders& f = window->Folders();
  click(f.tvFolders, folders::GetNode(f.tvFolders, folder));
  click(f.lvFolders, itemNamed(f.lvFolders, QStringLiteral("January")));
  ASSERT_NE(window->Viewer().lMain->ImgHandle(), 0);

  const QString second = folder_ + QStringLiteral("/Second.dat");
  archive::writeTemplate(archive::Template::Folders, second);
  CMRU().AddItem(second);
  window->Dispatch().MRUClicked(1);
  EXPECT_EQ(g_sOpenDatabase, second);
  EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("[Second]")));
  EXPECT_EQ(folders::GetNode(f.tvFolders, folder), nullptr);
  EXPECT_EQ(f.tvFolders->topLevelItemCount(), 1);  // the new archive's root
  EXPECT_EQ(f.lvFolders->topLevelItemCount(), 0);
  EXPECT_EQ(window->Viewer().lMain->ImgHandle(), 0);
}

// The configured archive is read-only by its mode and reached through a
// link: the first activation adds no memo table to it, also when a root
// user could write it.
TEST_F(MainWindowOnArchive, TheStartLeavesAReadOnlyArchiveBehindALinkAsItIs) {
  const QString target = testsupport::makeScratchDir("target") + QStringLiteral("/Letters.dat");
  ASSERT_TRUE(QFile::rename(main_, target));
  ASSERT_TRUE(QFile::link(target, main_));
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();
  testsupport::MessageBoxAnswerer boxes;
  start();
  EXPECT_TRUE(g_bReadOnlyDatabase);
  EXPECT_FALSE(hasMemos(g_dbMain));
  startup.reset();
  window.reset();
  DAOImpl::DBClosePicbase();
  DAOImpl::DBClose();
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
  EXPECT_FALSE(QFile::exists(target + QStringLiteral("-journal")));
}

TEST_F(MainWindowOnArchive, FileMenuMakesANewArchiveAndOpensTheOldOneAgain) {
  testsupport::MessageBoxAnswerer boxes;
  start();
  for (const auto& b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
  // The first activation gave the configured archive its memo table.
  ASSERT_TRUE(g_dbMain.isOpen());
  EXPECT_TRUE(hasMemos(g_dbMain));
  folders::MainFolders& f = window->Folders();

  const QString fresh = folder_ + QStringLiteral("/Fresh.dat");
  {
    FileDialogAnswer answer(fresh);
    window->Menus().Item(QStringLiteral("miNewDB"))->trigger();
    EXPECT_TRUE(answer.answered);
  }
  EXPECT_EQ(g_sOpenDatabase, fresh);
  EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("[Fresh]")))
      << window->windowTitle().toStdString();
  EXPECT_TRUE(hasMemos(g_dbMain));
  EXPECT_EQ(folders::GetNode(f.tvFolders, folder), nullptr);
  EXPECT_EQ(f.tvFolders->topLevelItemCount(), 1);

  {
    FileDialogAnswer answer(main_);
    window->Menus().Item(QStringLiteral("miOpenDB"))->trigger();
    EXPECT_TRUE(answer.answered);
  }
  EXPECT_EQ(g_sOpenDatabase, main_);
  EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("[Letters]")));
  ASSERT_NE(folders::GetNode(f.tvFolders, folder), nullptr);
  // The recent list names both, the one open first.
  EXPECT_EQ(CMRU().GetItem(1, false).toString(), main_);
  EXPECT_EQ(CMRU().GetItem(2, false).toString(), fresh);
  for (const auto& b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
}

TEST_F(MainWindowOnArchive, RotateButtonTurnsTheShownPageAndStoresIt) {
  start();
  showDocument(folder, QStringLiteral("January"));
  viewer::MainViewer& v = window->Viewer();
  ASSERT_EQ(v.m_nShownDocumentId, january);
  ASSERT_EQ(v.lMain->ImgWidth(), 120);
  pressButton(shell::kActionRotate);
  EXPECT_EQ(v.lMain->ImgWidth(), 80);
  EXPECT_EQ(v.lMain->ImgHeight(), 120);
  const QImage stored = QImage::fromData(readPicture(sub, january).toByteArray());
  EXPECT_EQ(stored.size(), QSize(80, 120));
  EXPECT_FALSE(g_bOccupied);
}

TEST_F(MainWindowOnArchive, CtrlORecognisesTheShownPageIntoItsRow) {
  const QString ocrKey = QString::fromLatin1(Registry::kSettingsKey) + QStringLiteral("\\Ocr");
  Registry::SetDWORD(HKEY_CURRENT_USER, ocrKey, QStringLiteral("PrimLanguage"), 2);
  Registry::SetDWORD(HKEY_CURRENT_USER, ocrKey, QStringLiteral("AutoOpenDoc"), 0);
  start();
  // The engine starts on a worker meanwhile and is ready soon after. Its
  // answer is waited for, not the flag: an engine an earlier window of this
  // process started left that set already.
  ASSERT_TRUE(QTest::qWaitFor([] { return !capture::ocrEngineStarting(); }, 60000));
  ASSERT_TRUE(g_bOcrAvailable);
  // The engine reads barcodes: the search dialog's barcode field works.
  ASSERT_NE(startup->Search(), nullptr);
  EXPECT_TRUE(startup->Search()->txtBarcode->isEnabled());
  EXPECT_TRUE(startup->Search()->lblBarcode->isEnabled());
  showDocument(contracts, QStringLiteral("Terms"));
  ASSERT_EQ(window->Viewer().m_nShownDocumentId, terms);

  frmOcr* form = startup->Ocr();
  ASSERT_NE(form, nullptr);
  QTimer ok;
  QObject::connect(&ok, &QTimer::timeout, [&] {
    if (!form->isVisible()) return;
    ok.stop();
    QTest::mouseClick(form->cbOk, Qt::LeftButton);
  });
  ok.start(10);
  QTest::keyClick(window->Folders().lvFolders, Qt::Key_O, Qt::ControlModifier);
  EXPECT_FALSE(ok.isActive());
  const QString content = g_dbMain.openRecordset("SELECT Content FROM Folders WHERE ID = ?1", {terms})
                              .value("Content")
                              .toString();
  ASSERT_FALSE(content.isEmpty());
  const textpages::WordScore score = textpages::wordsCorrect(QString::fromLatin1(kTerms), content);
  EXPECT_EQ(score.matched, score.total) << content.toStdString();
  EXPECT_FALSE(g_bOccupied);
}

TEST_F(MainWindowOnArchive, TreePopUpMakesAFolderUnderThePressedNode) {
  start();
  folders::MainFolders& f = window->Folders();
  QTreeWidgetItem* invoices = folders::GetNode(f.tvFolders, folder);
  ASSERT_NE(invoices, nullptr);
  ASSERT_NE(f.GetParent(), folder);

  // The menu is answered with its "New folder" item, then the dialog with a
  // name (a timer is not run again while its own handler waits).
  bool menuShown = false;
  bool named = false;
  QTimer choose;
  QObject::connect(&choose, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    choose.stop();
    menuShown = true;
    testsupport::ChooseMenuEntry(menu, window->Menus().Item(QStringLiteral("piNewFolder")));
  });
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<dlgNewFolder*>(QApplication::activeModalWidget());
    if (!dialog) return;
    answer.stop();
    named = true;
    dialog->ActiveCombo()->setEditText(QStringLiteral("March"));
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
  });
  choose.start(10);
  answer.start(10);
  f.tvFolders->scrollToItem(invoices);
  QTest::mousePress(f.tvFolders->viewport(), Qt::RightButton, {},
                    f.tvFolders->visualItemRect(invoices).center());
  testsupport::releaseMouseButtons();  // over the pop-up, gone by now
  EXPECT_TRUE(menuShown);
  EXPECT_TRUE(named);

  const QVariant made =
      g_dbMain
          .openRecordset("SELECT ID FROM Folders WHERE Name = ?1 AND Parent = ?2 AND IsFolder <> 0",
                         {QStringLiteral("March"), folder})
          .value("ID");
  ASSERT_TRUE(made.isValid() && !made.isNull());
  // The pressed folder was opened first, then the new one under it.
  QTreeWidgetItem* node = folders::GetNode(f.tvFolders, made.toInt());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->parent(), invoices);
  EXPECT_EQ(node->text(0), QStringLiteral("March"));
  EXPECT_EQ(f.GetParent(), made.toInt());
  EXPECT_EQ(f.tvFolders->currentItem(), node);
  EXPECT_FALSE(g_bOccupied);
}

// The console empties the program's log beside the program as it opens: run
// in a program folder of its own.
TEST_F(MainWindowOnArchive, DebugConsoleLoadsTheNamedPage) {
  if (!testsupport::inProgramFolderOfItsOwn()) return;
  start();
  viewer::MainViewer& v = window->Viewer();
  ASSERT_EQ(v.lMain->ImgHandle(), 0);
  frmDebug* console = frmDebug::Load();
  ASSERT_NE(console, nullptr);
  const auto run = [&](const QString& command) {
    console->txtCommand->setText(command);
    QTest::keyClick(console->txtCommand, Qt::Key_Return);
  };
  // While the program is busy the console's window is still usable, but its
  // commands are refused.
  {
    ColourLog log;
    window->SetOccupied(true, false);
    run(QStringLiteral("load %1").arg(february));
    window->SetOccupied(false, false);
    EXPECT_EQ(v.lMain->ImgHandle(), 0);
    EXPECT_TRUE(log.has(
        QStringLiteral("The program is busy; the command 'load %1' was not run").arg(february),
        LOG_ERROR));
  }
  run(QStringLiteral("load %1").arg(february));
  EXPECT_EQ(v.lMain->ImgWidth(), 200);
  EXPECT_EQ(v.lMain->ImgHeight(), 90);
  EXPECT_TRUE(console->txtCommand->text().isEmpty());
  frmDebug::Unload();
}

TEST_F(MainWindowOnArchive, MovesADocumentAndThenAFolderThroughTheChooser) {
  start();
  folders::MainFolders& f = window->Folders();

  // A document selected in the list, moved by the toolbar button.
  showDocument(folder, QStringLiteral("February"));
  pressButton(shell::kActionMove);
  EXPECT_TRUE(g_bOccupied);
  chooseDestination(contracts);
  EXPECT_EQ(parentOf(february), contracts);
  EXPECT_EQ(itemNamed(f.lvFolders, QStringLiteral("February")), nullptr);
  EXPECT_NE(itemNamed(f.lvFolders, QStringLiteral("January")), nullptr);
  EXPECT_FALSE(g_bOccupied);

  // A folder, moved from the tree's pop-up menu.
  // The first move repairs the tree through the event loop: the node is
  // looked for where the tree stands once that work is done.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  popUpTreeEntry(contracts, QStringLiteral("piMoveFolder"));
  chooseDestination(folder);
  EXPECT_EQ(parentOf(contracts), folder);
  QTreeWidgetItem* moved = folders::GetNode(f.tvFolders, contracts);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->parent(), folders::GetNode(f.tvFolders, folder));
  EXPECT_FALSE(g_bOccupied);
}

// The pop-up's command acts on the folder chosen even when the focus leaves
// the tree while that folder opens (another window activated meanwhile): it
// used to find no control with the focus and do nothing.
TEST_F(MainWindowOnArchive, TheTreePopUpMovesItsFolderThoughTheFocusLeavesAsItOpens) {
  start();
  folders::MainFolders& f = window->Folders();
  QObject::connect(&f, &folders::MainFolders::NodeOpening, &f, [] {
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
  });
  popUpTreeEntry(contracts, QStringLiteral("piMoveFolder"));
  chooseDestination(folder);
  EXPECT_EQ(parentOf(contracts), folder);
  EXPECT_EQ(parentOf(january), folder) << "the document list's selection moved instead";
  EXPECT_FALSE(g_bOccupied);
}

// Search hits moved by a drop: one into the folder the document list shows
// joins that list (key, text, date cell, no page count), one the document
// list shows leaves it for another folder; both leave the hits.
TEST_F(MainWindowOnArchive, MovedSearchHitsKeepTheDocumentListInStep) {
  start();
  folders::MainFolders& f = window->Folders();
  showDocument(folder, QStringLiteral("January"));
  ASSERT_EQ(f.GetParent(), folder);
  // The hits as a search lists them: Terms (in Contracts) and January.
  for (const auto& [id, name] : {std::pair{terms, QStringLiteral("Terms")},
                                 std::pair{january, QStringLiteral("January")}}) {
    shell::DocumentListEntry e;
    e.key = QString("PK%1").arg(id);
    e.text = name;
    e.image = 2;
    e.pages = QStringLiteral("1");
    e.dateText = QStringLiteral("05-01-2004");
    e.dateKey = QStringLiteral("DT20040105");
    e.tag = id;
    shell::AppendEntry(f.lvSearchResults, e);
  }
  f.tsListView->setCurrentIndex(1);
  f.SwitchTab();
  ASSERT_EQ(f.lvActiveRef, f.lvSearchResults);
  const auto select = [&](qint32 id) {
    f.lvSearchResults->clearSelection();
    f.lvSearchResults->setCurrentItem(folders::KeysOf(f.lvSearchResults).find(QString("PK%1").arg(id)));
  };

  select(terms);
  window->Moves().DBMoveToFolder(folder);
  EXPECT_EQ(parentOf(terms), folder);
  EXPECT_EQ(folders::KeysOf(f.lvSearchResults).find(QString("PK%1").arg(terms)), nullptr);
  folders::ListRow* joined = folders::KeysOf(f.lvFolders).find(QString("PK%1").arg(terms));
  ASSERT_NE(joined, nullptr);
  EXPECT_EQ(joined->text(0), "Terms");
  EXPECT_EQ(joined->text(1), QString());
  EXPECT_EQ(joined->text(2), "05-01-2004");
  EXPECT_EQ(folders::KeyOf(joined, 2), "DT20040105");

  select(january);
  window->Moves().DBMoveToFolder(contracts);
  EXPECT_EQ(parentOf(january), contracts);
  EXPECT_EQ(folders::KeysOf(f.lvFolders).find(QString("PK%1").arg(january)), nullptr);
  EXPECT_EQ(f.lvSearchResults->topLevelItemCount(), 0);
  EXPECT_FALSE(g_bOccupied);
}

// Answers the next modal dialog of type D once it is up.
template <typename D>
class ModalAnswer {
 public:
  explicit ModalAnswer(std::function<void(D*)> act) : act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      auto* dlg = qobject_cast<D*>(modal);
      if (modal && !dlg && ++foreign_ > 200) {
        // Another dialog than the one awaited: closed, so the test fails
        // rather than hangs.
        ADD_FAILURE() << "unexpected dialog " << modal->metaObject()->className();
        if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
        foreign_ = 0;
        return;
      }
      if (!dlg || !dlg->isVisible()) return;
      timer_.stop();
      ++seen_;
      act_(dlg);
    });
    timer_.start(10);
  }
  int seen() const { return seen_; }

 private:
  std::function<void(D*)> act_;
  QTimer timer_;
  int seen_ = 0;
  int foreign_ = 0;
};

// A document found by its three pages and moved through one of them: the
// hits left show where it lies now. Escape in the chooser before is its
// Cancel: nothing moves and the window is free again.
TEST_F(MainWindowOnArchive, FoundPagesFollowTheirMovedDocumentAndEscapeCancelsTheChooser) {
  start();
  folders::MainFolders& f = window->Folders();
  const QList<qint32> multi = addMultipage(QStringLiteral("Multi"), folder, 3);
  searchFor(QStringLiteral("Multi"));
  ASSERT_EQ(f.lvSearchResults->topLevelItemCount(), 3);
  EXPECT_EQ(foundLocations(), QStringList(3, QStringLiteral("\\Invoices")));
  const QString secondPage = folders::PageHitKey(multi[0], 2);
  const auto waitForChooser = [&]() -> frmDestination* {
    const bool opened = QTest::qWaitFor(
        [&] {
          frmDestination* shown = window->Moves().Destination();
          return shown && shown->isVisible();
        },
        60000);
    return opened ? window->Moves().Destination() : nullptr;
  };

  click(f.lvSearchResults, folders::KeysOf(f.lvSearchResults).find(secondPage));
  pressButton(shell::kActionMove);
  QPointer<frmDestination> chooser = waitForChooser();
  ASSERT_TRUE(chooser);
  ASSERT_TRUE(chooser->ShowFolder(contracts));
  EXPECT_TRUE(g_bOccupied);
  QTest::keyClick(chooser->tvDest, Qt::Key_Escape);
  EXPECT_FALSE(g_bOccupied);
  EXPECT_TRUE(window->isEnabled());
  EXPECT_TRUE(chooser.isNull() || chooser->isHidden());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(chooser.isNull());
  EXPECT_EQ(parentOf(multi[0]), folder);
  EXPECT_EQ(f.lvSearchResults->topLevelItemCount(), 3);

  click(f.lvSearchResults, folders::KeysOf(f.lvSearchResults).find(secondPage));
  pressButton(shell::kActionMove);
  chooseDestination(contracts);
  for (qint32 id : multi) EXPECT_EQ(parentOf(id), contracts) << id;
  // The hit moved through leaves; its document's other hits stay, in step.
  EXPECT_EQ(folders::KeysOf(f.lvSearchResults).find(secondPage), nullptr);
  EXPECT_EQ(foundLocations(), QStringList(2, QStringLiteral("\\Contracts")));
  EXPECT_FALSE(g_bOccupied);
}

// Pictures found by a search and merged in the document list, and a
// multipage document found by its pages and deleted there: the search
// results keep no entry of them, so none can act on what it no longer is.
TEST_F(MainWindowOnArchive, FoundDocumentsMergedOrDeletedInTheDocumentListLeaveTheSearchResults) {
  start();
  folders::MainFolders& f = window->Folders();

  const QList<qint32> multi = addMultipage(QStringLiteral("Multi"), folder, 3);
  searchFor(QStringLiteral("uary"));
  ASSERT_EQ(f.lvSearchResults->topLevelItemCount(), 2);
  f.SelectTab(1);
  showDocument(folder, QStringLiteral("January"));
  folders::ListRow* second = itemNamed(f.lvFolders, QStringLiteral("February"));
  ASSERT_NE(second, nullptr);
  QTest::mouseClick(f.lvFolders->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    f.lvFolders->visualItemRect(second).center());
  ASSERT_EQ(f.lvFolders->selectedItems().size(), 2);
  {
    ModalAnswer<dlgEdit> properties([](dlgEdit* d) { QTest::mouseClick(d->OkButton(), Qt::LeftButton); });
    popUpListMerge(second);
    ASSERT_EQ(properties.seen(), 1);
  }
  const bool merged = g_dbMain.openRecordset("SELECT Template1 FROM Folders WHERE ID = ?1", {february})
                          .value("Template1")
                          .toString() == QString("MC%1").arg(january) ||
                      g_dbMain.openRecordset("SELECT Template1 FROM Folders WHERE ID = ?1", {january})
                              .value("Template1")
                              .toString() == QString("MC%1").arg(february);
  ASSERT_TRUE(merged);
  EXPECT_EQ(f.lvSearchResults->topLevelItemCount(), 0);

  searchFor(QStringLiteral("Multi"));
  ASSERT_EQ(f.lvSearchResults->topLevelItemCount(), 3);
  f.SelectTab(1);
  showDocument(folder, QStringLiteral("Multi"));
  testsupport::MessageBoxAnswerer yes({QMessageBox::Yes});
  QTest::keyClick(f.lvFolders, Qt::Key_Delete);
  ASSERT_EQ(yes.boxes().size(), 1);
  for (qint32 id : multi)
    EXPECT_EQ(rowCount("SELECT ID FROM Folders WHERE ID = ?1", {id}), 0) << id;
  EXPECT_EQ(f.lvSearchResults->topLevelItemCount(), 0);
  EXPECT_FALSE(g_bOccupied);
}

// What the window says about where the user is follows the list on show:
// the search summary counts the hits that are left after deletes, the tree
// highlights the folder a merge from the search results opened, and the
// status bar names the place a folder moved to from the tree's pop-up.
TEST_F(MainWindowOnArchive, TheSummaryTheTreeAndTheStatusBarFollowWhatTheListShows) {
  start();
  folders::MainFolders& f = window->Folders();
  const auto status = [&] { return window->StatusPanel(1)->text(); };
  const auto treeShows = [&] {
    QTreeWidgetItem* node = f.tvFolders->currentItem();
    return node && node->isSelected() ? folders::lvSubstractIDFromKey(folders::KeyOf(node)) : -1;
  };

  // Found pictures deleted from the search results, one by one.
  searchFor(QStringLiteral("uary"));
  ASSERT_EQ(f.lvSearchResults->topLevelItemCount(), 2);
  EXPECT_EQ(status(), "Search results: ( 2 documents and 0 folders found )");
  const QStringList left{"Search results: ( 1 document and 0 folders found )",
                         "Search results: No documents were found"};
  for (const QString& want : left) {
    click(f.lvSearchResults, f.lvSearchResults->topLevelItem(0));
    testsupport::MessageBoxAnswerer yes({QMessageBox::Yes});
    QTest::keyClick(f.lvSearchResults, Qt::Key_Delete);
    ASSERT_EQ(yes.boxes().size(), 1);
    EXPECT_EQ(f.m_sSearchResultInfo, want);
    EXPECT_EQ(status(), want);
  }
  EXPECT_TRUE(f.txtNoResult->isVisible());

  // Two pictures of Invoices found and merged into Contracts.
  const qint32 zetaA = addRow(QStringLiteral("Zeta A"), folder, false, QVariant(), 1);
  const qint32 zetaB = addRow(QStringLiteral("Zeta B"), folder, false, QVariant(), 1);
  putPicture(sub, zetaA, viewertest::encodePage(120, 80, 24));
  putPicture(sub, zetaB, viewertest::encodePage(130, 80, 24));
  f.SelectTab(1);
  click(f.tvFolders, folders::GetNode(f.tvFolders, folder));
  ASSERT_EQ(treeShows(), folder);
  searchFor(QStringLiteral("Zeta"));
  ASSERT_EQ(f.lvSearchResults->topLevelItemCount(), 2);
  click(f.lvSearchResults, f.lvSearchResults->topLevelItem(0));
  folders::ListRow* second = f.lvSearchResults->topLevelItem(1);
  QTest::mouseClick(f.lvSearchResults->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    f.lvSearchResults->visualItemRect(second).center());
  ASSERT_EQ(f.lvSearchResults->selectedItems().size(), 2);
  {
    ModalAnswer<frmDestination> chooser([&](frmDestination* d) {
      ASSERT_TRUE(d->ShowFolder(contracts));
      QTest::mouseClick(d->cmdOk, Qt::LeftButton);
    });
    QTimer pick;
    chooseInNextPopUp(pick, QStringLiteral("miMerge"));
    pick.start(10);
    QTest::mousePress(f.lvSearchResults->viewport(), Qt::RightButton, {},
                      f.lvSearchResults->visualItemRect(second).center());
    testsupport::releaseMouseButtons();  // over the pop-up, gone by now
    ASSERT_TRUE(QTest::qWaitFor([&] { return chooser.seen() == 1 && !g_bOccupied; }, 60000));
  }
  ASSERT_EQ(parentOf(zetaA), contracts);
  ASSERT_EQ(f.GetParent(), contracts);
  EXPECT_EQ(f.lvActiveRef, f.lvFolders);
  EXPECT_TRUE(status().endsWith("\\Contracts")) << status().toStdString();
  EXPECT_EQ(treeShows(), contracts);

  // Contracts moved into Invoices from the tree's pop-up: it is still on show.
  popUpTreeEntry(contracts, QStringLiteral("piMoveFolder"));
  chooseDestination(folder);
  ASSERT_EQ(parentOf(contracts), folder);
  ASSERT_EQ(f.GetParent(), contracts);
  EXPECT_EQ(f.LocationText(), "\\Invoices\\Contracts");
  EXPECT_TRUE(status().endsWith("\\Invoices\\Contracts")) << status().toStdString();
  EXPECT_EQ(treeShows(), contracts);
  EXPECT_FALSE(g_bOccupied);

  // Invoices renamed from the tree's pop-up, which opens it.
  {
    ModalAnswer<dlgNewFolder> answer([](dlgNewFolder* d) {
      d->ActiveCombo()->setEditText(QStringLiteral("Bills"));
      QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    });
    popUpTreeEntry(folder, QStringLiteral("piFolderProperties"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.seen() == 1 && !g_bOccupied; }, 60000));
  }
  ASSERT_EQ(f.GetParent(), folder);
  EXPECT_EQ(f.LocationText(), "\\Bills");
  EXPECT_TRUE(status().endsWith(":\\Bills")) << status().toStdString();
}

TEST_F(MainWindowOnArchive, PropertiesRenameADocumentAndAFolder) {
  start();
  folders::MainFolders& f = window->Folders();
  const auto nameOf = [](qint32 id) {
    return g_dbMain.openRecordset("SELECT Name FROM Folders WHERE ID = ?1", {id})
        .value("Name")
        .toString();
  };

  // A picture document from the toolbar button: the list shows the new name.
  showDocument(folder, QStringLiteral("February"));
  testsupport::MessageBoxAnswerer boxes;
  {
    ModalAnswer<dlgEdit> answer([](dlgEdit* d) {
      d->ActiveCombo()->setEditText(QStringLiteral("March"));
      QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    });
    pressButton(shell::kActionProperties);
    EXPECT_EQ(answer.seen(), 1);
  }
  for (const auto& box : boxes.boxes()) ADD_FAILURE() << box.text.toStdString();
  EXPECT_EQ(nameOf(february), "March");
  EXPECT_NE(itemNamed(f.lvFolders, QStringLiteral("March")), nullptr);
  EXPECT_EQ(itemNamed(f.lvFolders, QStringLiteral("February")), nullptr);
  EXPECT_TRUE(window->Viewer().lMain->ImgRepaint());

  // A folder from the tree by Ctrl+E: its node takes its place by the name.
  click(f.tvFolders, folders::GetNode(f.tvFolders, contracts));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  f.tvFolders->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), f.tvFolders);
  {
    ModalAnswer<dlgNewFolder> answer([](dlgNewFolder* d) {
      d->ActiveCombo()->setEditText(QStringLiteral("Zeta"));
      QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    });
    QTest::keyClick(f.tvFolders, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(answer.seen(), 1);
  }
  for (const auto& box : boxes.boxes()) ADD_FAILURE() << box.text.toStdString();
  EXPECT_EQ(nameOf(contracts), "Zeta");
  QTreeWidgetItem* node = folders::GetNode(f.tvFolders, contracts);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->text(0), "Zeta");
  QTreeWidgetItem* root = node->parent();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->indexOfChild(node), root->childCount() - 1);
  EXPECT_LT(root->indexOfChild(folders::GetNode(f.tvFolders, folder)), root->indexOfChild(node));
}

// The drag itself needs a window system (offscreen has none): the tree gets
// the events a drag from the document list brings.
TEST_F(MainWindowOnArchive, ADocumentDroppedOnAFolderMovesThereAfterAsking) {
  start();
  folders::MainFolders& f = window->Folders();
  showDocument(folder, QStringLiteral("February"));
  QTreeWidgetItem* target = folders::GetNode(f.tvFolders, contracts);
  ASSERT_NE(target, nullptr);
  QWidget* tree = f.tvFolders->viewport();
  const QPoint at = f.tvFolders->visualItemRect(target).center();
  const auto dropText = [&](const QString& text) {
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(tree, &enter);
    QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(tree, &move);
    QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(tree, &drop);
    QCoreApplication::processEvents();
    return drop.isAccepted();
  };
  const auto parentOfFebruary = [&] { return parentOf(february); };

  testsupport::MessageBoxAnswerer answer({QMessageBox::Yes});
  // A text that is no drag of this window is refused.
  EXPECT_FALSE(dropText(QStringLiteral("Hx1")));
  EXPECT_TRUE(answer.boxes().isEmpty());
  EXPECT_EQ(parentOfFebruary(), folder);

  EXPECT_TRUE(dropText(folders::MakeDragText(shell::TreeDrag::kListId)));
  ASSERT_EQ(answer.boxes().size(), 1);
  EXPECT_EQ(parentOfFebruary(), contracts);
  EXPECT_EQ(itemNamed(f.lvFolders, QStringLiteral("February")), nullptr);
  EXPECT_FALSE(g_bOccupied);
}

TEST_F(MainWindowOnArchive, SettingsCompactButtonCompactsAndReopensTheArchive) {
  start();
  showDocument(folder, QStringLiteral("January"));
  testsupport::MessageBoxAnswerer answer({QMessageBox::Yes, QMessageBox::Ok});
  dlgSettings& settingsDialog = settings::LoadedSettings();
  QTest::mouseClick(settingsDialog.cbCompress, Qt::LeftButton);
  settings::UnloadSettings();
  ASSERT_EQ(answer.boxes().size(), 2);
  EXPECT_EQ(answer.boxes()[1].text,
            QStringLiteral("Done compacting 'Letters.dat' and sub databases."));
  EXPECT_EQ(g_sOpenDatabase, main_);
  EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("[Letters]")));
  EXPECT_NE(folders::GetNode(window->Folders().tvFolders, folder), nullptr);
  EXPECT_EQ(readPicture(sub, january).toByteArray().isEmpty(), false);
  EXPECT_FALSE(g_bOccupied);
}

TEST_F(MainWindowOnArchive, AMissingArchiveLeavesTheWindowUsableWithoutADatabase) {
  Registry::SetString(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                      QStringLiteral("Database"), folder_ + QStringLiteral("/Gone.dat"));
  testsupport::MessageBoxAnswerer answer;
  start();
  EXPECT_TRUE(g_sOpenDatabase.isEmpty());
  EXPECT_EQ(window->Folders().lvFolders->topLevelItemCount(), 0);
  EXPECT_FALSE(window->windowTitle().contains(QStringLiteral("[Gone]")))
      << window->windowTitle().toStdString();
  ASSERT_EQ(answer.boxes().size(), 1);
  EXPECT_TRUE(answer.boxes()[0].text.contains(QStringLiteral("Gone.dat")));
  // Commands still answer: the zoom box keeps its value without a database.
  const QString before = window->Toolbars().cmbZoom()->text();
  window->Dispatch().Action(shell::kActionZoomIn);
  EXPECT_EQ(window->Toolbars().cmbZoom()->text(), before);
}

}  // namespace

namespace {

// A white picture "Receipt.png" imported through the toolbar's Import: the
// file chosen in the open dialog, the properties form confirmed.
void importReceipt(frmMain& window) {
  const QString dir = testsupport::makeScratchDir("import");
  QImage page(300, 150, QImage::Format_RGB32);
  page.fill(Qt::white);
  ASSERT_TRUE(page.save(dir + "/Receipt.png"));
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* fd = qobject_cast<QFileDialog*>(w); fd && fd->isVisible()) {
        fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(dir + "/Receipt.png");
        QMetaObject::invokeMethod(fd, "accept", Qt::QueuedConnection);
      } else if (auto* form = qobject_cast<frmImport*>(w); form && form->isVisible()) {
        QTest::mousePress(form->cmdOk, Qt::LeftButton);
        testsupport::releaseMouseButtons();  // the press hid the form
      }
    }
  });
  poll.start(20);
  shell::ToolbarButton* import = window.Toolbars().GetToolbarButton(shell::kActionImport, -1);
  ASSERT_NE(import, nullptr);
  QTest::mouseClick(qobject_cast<QAbstractButton*>(import->Widget()), Qt::LeftButton);
}

// The import command of the toolbar: a file chosen in the open dialog and
// the properties form confirmed lands in the current folder, which is
// reloaded with the new document selected and shown.
TEST_F(MainWindowOnArchive, ImportFromTheToolbarFilesIntoTheCurrentFolder) {
  start();
  folders::MainFolders& f = window->Folders();
  click(f.tvFolders, folders::GetNode(f.tvFolders, folder));
  ASSERT_EQ(f.GetParent(), folder);

  ASSERT_NO_FATAL_FAILURE(importReceipt(*window));

  ASSERT_EQ(f.lvFolders->topLevelItemCount(), 3);
  folders::ListRow* added = itemNamed(f.lvFolders, QStringLiteral("Receipt"));
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(f.lvFolders->currentItem(), added);
  EXPECT_EQ(rowCount("SELECT ID FROM Folders WHERE Name = 'Receipt' AND Parent = ?1", {folder}), 1);
}

}  // namespace

namespace {

// A first start, with no place or size stored, shows every toolbar button:
// the window is widened past its designed size until the band bar fits, or
// as far as the screen allows.
TEST_F(MainWindowOnArchive, FirstStartShowsEveryToolbarButton) {
  start();
  shell::CoolBar* bar = window->Toolbars().CoolBar();
  bool allFit = true;
  for (int band = 1; band <= bar->BandCount(); ++band) {
    if (!bar->BandVisible(band) || !bar->Child(band)) continue;
    QWidget* child = bar->Child(band);
    const int right = child->mapTo(window->Client(), QPoint(child->width(), 0)).x();
    allFit = allFit && right <= window->Client()->width();
  }
  const int screenWidth = window->screen()->availableGeometry().width();
  EXPECT_TRUE(allFit || window->frameGeometry().width() >= screenWidth - 1)
      << "window " << window->width() << " px, screen " << screenWidth << " px";
  EXPECT_GT(window->width(), std::lround(ui::twipsToPixelsX(10950)) - 20);
  // The whole window, frame included, lies on the screen's work area.
  const QRect available = window->screen()->availableGeometry();
  // The platform settles the frame after the window's own move and resize.
  static_cast<void>(
      QTest::qWaitFor([&] { return available.contains(window->frameGeometry()); }, 30000));
  EXPECT_TRUE(available.contains(window->frameGeometry()))
      << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " on "
      << available.width() << "x" << available.height();
}

// A splitter stored without a window size (settings written by hand, or a
// start that ended early) is kept inside the designed client width, as the
// splitters are restored before the window's size; the first start still
// widens the window afterwards.
TEST_F(MainWindowOnArchive, AStoredSplitterWithoutAStoredSizeKeepsInsideTheDesignedWidth) {
  Registry::SetDWORD(HKEY_CURRENT_USER, shell::GeometryKey(), QStringLiteral("f"), 20000);
  start();
  const double designed = 10950;  // the designed window's width in twips
  EXPECT_LE(window->Layout().Panes().imgSplitterV.Left, designed - 375);
  EXPECT_GE(window->Layout().Panes().imgSplitterV.Left, 375);
  EXPECT_GT(window->width(), std::lround(ui::twipsToPixelsX(designed)))
      << "the first start widens the window";
}

}  // namespace

// Copies of the shown page: the whole page (command and page pop-up), and
// the selection, each a new document in the folder shown, listed there.
TEST_F(MainWindowOnArchive, CopiesThePageAndItsSelectionAsNewDocuments) {
  start();
  showDocument(folder, QStringLiteral("January"));
  viewer::MainViewer& v = window->Viewer();
  ASSERT_EQ(v.m_nShownDocumentId, january);
  folders::ListView* list = window->Folders().lvFolders;
  const auto idNamed = [](const QString& name) {
    dao::Recordset rs = g_dbMain.openRecordset(
        "SELECT ID, Parent FROM Folders WHERE Name = ?1 ORDER BY ID DESC", {name});
    return rs.eof() ? 0 : rs.value("ID").toInt();
  };
  struct Step {
    std::function<void()> act;
    QString name;
    QString box;
  };
  const Step steps[] = {
      {[&] { window->Dispatch().Action(shell::kActionCopy); }, "Copy of January",
       "A copy of this document has been saved as 'Copy of January'."},
      {[&] {
         v.lMain->ImgSetRegionRect(10, 10, 60, 40);
         window->Dispatch().Action(shell::kActionCopySelection);
       },
       "January - selection 001",
       "The copied selection has been saved in this folder as 'January - selection 001'."},
      {[&] { window->Dispatch().MenuClicked(QStringLiteral("piCopy")); }, "Copy of January",
       "A copy of this document has been saved as 'Copy of January'."},
  };
  int listed = list->topLevelItemCount();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name.toStdString());
    testsupport::MessageBoxAnswerer boxes;
    step.act();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, step.box);
    const qint32 id = idNamed(step.name);
    ASSERT_GT(id, february);
    EXPECT_EQ(g_dbMain.openRecordset("SELECT Parent FROM Folders WHERE ID = ?1", {id}).value("Parent").toInt(),
              folder);
    folders::ListRow* item = folders::KeysOf(list).find(QString("PK%1").arg(id));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(0), step.name);
    EXPECT_EQ(list->topLevelItemCount(), ++listed);
    EXPECT_FALSE(g_bOccupied);
  }
  EXPECT_EQ(v.m_nShownDocumentId, january);  // the page shown stays
}

// The status bar's count follows the list on show whenever it gains or
// loses rows: copies made into it and documents deleted from it, without
// the folder being opened again.
TEST_F(MainWindowOnArchive, TheStatusCountFollowsCopiesAndDeletes) {
  start();
  showDocument(folder, QStringLiteral("January"));
  folders::MainFolders& f = window->Folders();
  QLabel* count = window->StatusPanel(2);
  ASSERT_NE(count, nullptr);
  ASSERT_EQ(f.lvActiveRef, f.lvFolders);
  EXPECT_EQ(count->text(), "2 Document(s)");
  const auto shows = [&](int n) {
    const QString wanted = QStringLiteral("%1 Document(s)").arg(n);
    return QTest::qWaitFor([&] { return count->text() == wanted; }, 20000);
  };
  for (int copies = 1; copies <= 2; ++copies) {
    testsupport::MessageBoxAnswerer boxes;
    window->Dispatch().Action(shell::kActionCopy);
    ASSERT_EQ(boxes.boxes().size(), 1);
    ASSERT_EQ(f.lvFolders->topLevelItemCount(), 2 + copies);
    EXPECT_TRUE(shows(2 + copies)) << count->text().toStdString();
  }
  ASSERT_TRUE(selectWithFocus(QStringLiteral("February")));
  {
    testsupport::MessageBoxAnswerer boxes({QMessageBox::Yes});
    window->Dispatch().Action(shell::kActionDelete);
    ASSERT_GE(boxes.boxes().size(), 1);
  }
  ASSERT_EQ(itemNamed(f.lvFolders, QStringLiteral("February")), nullptr);
  ASSERT_EQ(f.lvFolders->topLevelItemCount(), 3);
  EXPECT_TRUE(shows(3)) << count->text().toStdString();
  EXPECT_FALSE(g_bOccupied);
}

// The window's Delete on a document whose sub database another program
// holds (sqlite3's BEGIN EXCLUSIVE): the document stays whole with its list
// item, and the one box says what was not done and why, without a code.
TEST_F(MainWindowOnArchive, DeleteOnASubDatabaseAnotherProgramHoldsSaysSoAndKeepsTheDocument) {
  start();
  showDocument(folder, QStringLiteral("January"));
  folders::MainFolders& f = window->Folders();
  ASSERT_TRUE(selectWithFocus(QStringLiteral("February")));
  {
    editingtest::HeldFile hold(sub);
    ASSERT_TRUE(hold.held());
    testsupport::MessageBoxAnswerer boxes({QMessageBox::Yes, QMessageBox::Ok});
    window->Dispatch().Action(shell::kActionDelete);
    // The question and the delete's own failure, no other box on the way.
    ASSERT_EQ(boxes.boxes().size(), 2);
    const testsupport::MessageBoxRecord& told = boxes.boxes().last();
    EXPECT_EQ(told.text, "An error occurred while deleting the document. Another program is "
                         "using the database. Please try again later.");
  }
  EXPECT_NE(itemNamed(f.lvFolders, QStringLiteral("February")), nullptr);
  EXPECT_EQ(rowCount("SELECT ID FROM Folders WHERE ID = ?1", {february}), 1);
  EXPECT_EQ(readPicture(sub, february).toByteArray(), viewertest::encodePage(200, 90, 24));
  EXPECT_FALSE(g_bOccupied);
}

// Lets another program's hold go once this thread's waits for it, all of
// them together, have lasted `ms`: an action that gives up within the
// write's bound never sees it go.
class ReleaseAfterWaits {
 public:
  ReleaseAfterWaits(testsupport::OtherProgramHold& hold, int ms) {
    dao::setLockWaitHook([this, &hold, ms](dao::LockWaitPhase phase) {
      const qint64 now = clock_.elapsed();
      if (phase == dao::LockWaitPhase::Started) {
        before_ += current_;
        current_ = 0;
        start_ = now;
      } else {
        current_ = now - start_;
      }
      if (!released && before_ + current_ > ms) released = hold.release();
    });
    clock_.start();
  }
  ~ReleaseAfterWaits() { dao::setLockWaitHook({}); }
  ReleaseAfterWaits(const ReleaseAfterWaits&) = delete;
  ReleaseAfterWaits& operator=(const ReleaseAfterWaits&) = delete;
  bool released = false;

 private:
  QElapsedTimer clock_;
  qint64 start_ = 0, current_ = 0, before_ = 0;  // ms
};

// An archive copied to another folder, whose sub database's row still
// names the old folder's file, while another program holds its main
// database for longer than the write's bound: Delete and Properties' OK
// wait for it once, the write's bound in all (the path's rewrite is not
// waited for, and a read that waited leaves the write nothing more), give
// up while the hold lasts and change nothing. Once it is over, OK stores.
TEST_F(MainWindowOnArchive, ACopiedArchivesDeleteAndPropertiesWaitTheWritesBoundInAll) {
  const QString copy = testsupport::makeScratchDir("copied-letters") + "/Letters.dat";
  ASSERT_TRUE(QFile::copy(main_, copy));
  ASSERT_TRUE(QFile::copy(sub, archive::subDatabasePath(copy, 1)));
  Registry::SetString(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                      QStringLiteral("Database"), copy);
  main_ = copy;
  constexpr int kWriteMs = 1500;
  const daotest::ScopedLockWaitBounds bounds({.readMs = 4000, .writeMs = kWriteMs});
  start();
  ASSERT_EQ(g_sOpenDatabase, copy);
  folders::MainFolders& f = window->Folders();
  click(f.tvFolders, folders::GetNode(f.tvFolders, folder));
  {
    testsupport::OtherProgramHold other(copy, testsupport::OtherProgramHold::Hold::Write);
    ASSERT_TRUE(other.held()) << other.output().toStdString();
    ASSERT_TRUE(selectWithFocus(QStringLiteral("January")));
    const ReleaseAfterWaits hold(other, kWriteMs * 8 / 5);
    testsupport::MessageBoxAnswerer boxes({QMessageBox::Yes, QMessageBox::Ok});
    window->Dispatch().Action(shell::kActionDelete);
    EXPECT_FALSE(hold.released);
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_TRUE(boxes.boxes().last().text.endsWith(
        "Another program is using the database. Please try again later."))
        << boxes.boxes().last().text.toStdString();
    EXPECT_FALSE(boxes.boxes().last().text.contains("Code:"))
        << boxes.boxes().last().text.toStdString();
  }
  EXPECT_EQ(rowCount("SELECT ID FROM Folders WHERE ID = ?1", {january}), 1);
  EXPECT_EQ(readPicture(archive::subDatabasePath(copy, 1), january).toByteArray(),
            viewertest::encodePage(120, 80, 24));
  EXPECT_NE(itemNamed(f.lvFolders, QStringLiteral("January")), nullptr);

  // Properties: the other program holds the whole file once the dialog is
  // up; OK's first read waits for it, and the write then gives up at once.
  testsupport::MessageBoxAnswerer boxes;
  bool triedWhileHeld = false;
  {
    ModalAnswer<dlgEdit> answer([&](dlgEdit* d) {
      d->ActiveCombo()->setEditText(QStringLiteral("March"));
      {
        testsupport::OtherProgramHold other(copy, testsupport::OtherProgramHold::Hold::Exclusive);
        ASSERT_TRUE(other.held()) << other.output().toStdString();
        const ReleaseAfterWaits hold(other, kWriteMs * 8 / 5);
        QTest::mouseClick(d->OkButton(), Qt::LeftButton);
        EXPECT_FALSE(hold.released);
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith("Your changes have not been saved."))
            << boxes.boxes()[0].text.toStdString();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(rowCount("SELECT ID FROM Folders WHERE Name = 'March'"), 0);
        triedWhileHeld = true;
      }
      QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    });
    // The buttons come back from the delete through the event loop, as
    // before any click of the user's.
    shell::ToolbarButton* properties =
        window->Toolbars().GetToolbarButton(shell::kActionProperties, -1);
    ASSERT_NE(properties, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return properties->Widget()->isEnabled(); }, 20000));
    pressButton(shell::kActionProperties);
    EXPECT_EQ(answer.seen(), 1);
  }
  EXPECT_TRUE(triedWhileHeld);
  EXPECT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(rowCount("SELECT ID FROM Folders WHERE ID = ?1 AND Name = 'March'", {january}), 1);
}

// An archive copied to another folder, whose sub database's row still
// names the old folder's file: showing a document by a click in the list
// reads the copy's own file and stores its path in passing.
TEST_F(MainWindowOnArchive, ACopiedArchivesShownDocumentStoresItsSubDatabasesNewPath) {
  const QString copy = testsupport::makeScratchDir("copied-letters") + "/Letters.dat";
  ASSERT_TRUE(QFile::copy(main_, copy));
  const QString copied = archive::subDatabasePath(copy, 1);
  ASSERT_TRUE(QFile::copy(sub, copied));
  putPicture(sub, january, viewertest::encodePage(50, 40, 24));  // the old folder's, another
  Registry::SetString(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                      QStringLiteral("Database"), copy);
  main_ = copy;
  start();
  ASSERT_EQ(g_sOpenDatabase, copy);
  const QString storedSql =
      QStringLiteral("SELECT * FROM DATABASES WHERE ID = 1 AND DATABASE = ?1");
  ASSERT_EQ(rowCount(storedSql, {sub}), 1);
  folders::MainFolders& f = window->Folders();
  click(f.tvFolders, folders::GetNode(f.tvFolders, folder));
  click(f.lvFolders, itemNamed(f.lvFolders, QStringLiteral("January")));
  viewer::MainViewer& v = window->Viewer();
  EXPECT_EQ(v.m_nShownDocumentId, january);
  EXPECT_EQ(v.lMain->ImgWidth(), 120);
  EXPECT_EQ(g_sOpenSubDatabase, copied);
  EXPECT_EQ(rowCount(storedSql, {copied}), 1);
}

// Another program holds the whole archive past the write's wait: the
// command's first look at the selected entry spends the wait, and the
// command stops there with the one box that says why, rather than asking
// about a document it could not read, or saying nothing at all.
TEST_F(MainWindowOnArchive, ACommandBesideAHoldOfTheWholeArchiveSaysWhyOnceAndAsksNothing) {
  start();
  folders::MainFolders& f = window->Folders();
  const qint32 numbered = addRow(QStringLiteral("Letter 07"), folder, false, QVariant(), 1);
  f.FoldersLoad(folder, 0, true, false);
  const struct Case {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"Delete", [&] { window->Dispatch().Action(shell::kActionDelete); }},
      {"keypad +", [&] { QTest::keyClick(f.lvFolders, Qt::Key_Plus, Qt::KeypadModifier); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(selectWithFocus(QStringLiteral("Letter 07")));
    const daotest::ScopedLockWaitBounds bounds({.readMs = 200, .writeMs = 600});
    {
      testsupport::OtherProgramHold other(main_, testsupport::OtherProgramHold::Hold::Exclusive);
      ASSERT_TRUE(other.held()) << other.output().toStdString();
      testsupport::MessageBoxAnswerer boxes({QMessageBox::Yes, QMessageBox::Ok});
      c.act();
      ASSERT_EQ(boxes.boxes().size(), 1);
      EXPECT_EQ(boxes.boxes()[0].text,
                "Another program is using the database. Please try again later.");
    }
    EXPECT_EQ(rowCount("SELECT ID FROM Folders WHERE ID = ?1 AND Name = 'Letter 07'", {numbered}),
              1);
    EXPECT_NE(itemNamed(f.lvFolders, QStringLiteral("Letter 07")), nullptr);
  }
}

// Another program holds the whole archive (its compaction, a check) a while
// longer than a read waits: the window's Delete and Copy wait for it as
// long as a write waits, their first reads included, and do their work.
TEST_F(MainWindowOnArchive, WritingCommandsWaitForAHoldOfTheWholeArchiveLongerThanARead) {
  start();
  showDocument(folder, QStringLiteral("January"));
  const daotest::ScopedLockWaitBounds bounds({.readMs = 200, .writeMs = 20000});
  struct Case {
    const char* what;
    std::int16_t action;
    QList<testsupport::MessageBoxAnswer> answers;
    const char* countSql;
    int countAfter;
  };
  const Case cases[] = {
      {"copy",
       shell::kActionCopy,
       {QMessageBox::Ok},
       "SELECT ID FROM Folders WHERE Name = 'Copy of January'",
       1},
      {"delete",
       shell::kActionDelete,
       {QMessageBox::Yes},
       "SELECT ID FROM Folders WHERE Name = 'January'",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(selectWithFocus(QStringLiteral("January")));
    testsupport::OtherProgramHold other(main_);
    ASSERT_TRUE(other.held()) << other.output().toStdString();
    // It lets go five read waits after the first wait began.
    std::optional<QElapsedTimer> waiting;
    bool released = false;
    dao::setLockWaitHook([&](dao::LockWaitPhase) {
      if (!waiting) waiting.emplace().start();
      if (!released && waiting->elapsed() > 1000) released = other.release();
    });
    testsupport::MessageBoxAnswerer boxes(c.answers);
    window->Dispatch().Action(c.action);
    dao::setLockWaitHook({});
    EXPECT_TRUE(released);
    if (!released) other.release();
    EXPECT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(rowCount(c.countSql), c.countAfter);
  }
  EXPECT_FALSE(g_bOccupied);
}

// A search without hits still ends on the search-results tab, with its
// summary and its notice shown at once.
TEST_F(MainWindowOnArchive, ASearchWithoutHitsShowsTheSearchResultsTab) {
  start();
  folders::MainFolders& f = window->Folders();
  click(f.tvFolders, folders::GetNode(f.tvFolders, folder));
  ASSERT_EQ(f.tsListView->currentIndex(), 0);
  ASSERT_EQ(f.lvActiveRef, f.lvFolders);
  struct Case {
    const char* name;
    std::function<void(dlgSearch&)> act;
  };
  const Case cases[] = {
      {"simple",
       [](dlgSearch& d) {
         d.cmdSimpleSearch_Click();
         d.txtSimpleSearch->setText(QStringLiteral("nothingatallmatchesthis"));
         QTest::mouseClick(d.OkButton[1], Qt::LeftButton);
       }},
      {"advanced",
       [](dlgSearch& d) {
         d.cmdAdvSearch_Click();
         d.txtName->setEditText(QStringLiteral("nothingatallmatchesthis"));
         QTest::mouseClick(d.OkButton[0], Qt::LeftButton);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.SelectTab(1);
    ASSERT_EQ(f.lvActiveRef, f.lvFolders);
    int dialogs = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<dlgSearch*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      ++dialogs;
      c.act(*dialog);
    });
    answer.start(10);
    window->Menus().Item(QStringLiteral("miSearch"))->trigger();
    answer.stop();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(g_bOccupied);
    EXPECT_EQ(f.lvSearchResults->topLevelItemCount(), 0);
    EXPECT_EQ(f.tsListView->currentIndex(), 1);
    EXPECT_EQ(f.lvActiveRef, f.lvSearchResults);
    EXPECT_FALSE(f.lvSearchResults->isHidden());
    EXPECT_TRUE(f.lvFolders->isHidden());
    EXPECT_FALSE(f.txtNoResult->isHidden());
    EXPECT_EQ(f.m_sSearchResultInfo, "Search results: No documents were found");
    EXPECT_EQ(window->StatusPanel(1)->text(), "Search results: No documents were found");
    EXPECT_EQ(window->StatusPanel(2)->text(), "0 Document(s)");
  }
}

// A page of a multipage document turned to in the strip: copied alone, with
// that page's row behind it and its number in the name.
TEST_F(MainWindowOnArchive, CopiesTheStripsCurrentPage) {
  ASSERT_EQ(DAOImpl::DBOpen(main_, false, false, storetest::version5()), 0);
  qint32 head = 0, third = 0;
  for (int n = 1; n <= 4; ++n) {
    const QVariant mark = n == 1 ? QVariant(QStringLiteral("MP[Bundle]"))
                                 : QVariant(QStringLiteral("MC%1").arg(head));
    const qint32 id = addRow(n == 1 ? QStringLiteral("Bundle") : QStringLiteral("Bundle %1").arg(n),
                             folder, false, mark, 1);
    if (n == 1) head = id;
    if (n == 3) third = id;
    g_dbMain.execute(QStringLiteral("UPDATE FOLDERS SET PAGE = ?1, WORD1 = ?2 WHERE ID = ?3"),
                     {n, QStringLiteral("word %1").arg(n), id});
    putPicture(sub, id, viewertest::encodePage(100 + 10 * n, 80, 24));
  }
  DAOImpl::DBClose();
  start();
  showDocument(folder, QStringLiteral("Bundle"));
  viewer::MainViewer& v = window->Viewer();
  ASSERT_TRUE(v.m_bMultiPageView);
  v.JumpToPage(3);
  ASSERT_EQ(v.PageTable[size_t(v.CurrentPageIndex)].nId, third);
  testsupport::MessageBoxAnswerer boxes;
  window->Dispatch().Action(shell::kActionCopy);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text, "A copy of this page has been saved as 'Copy of Bundle - 03'.");
  dao::Recordset rs = g_dbMain.openRecordset(
      "SELECT ID, Word1, Template1, DatabaseID FROM Folders WHERE Name = 'Copy of Bundle - 03'");
  ASSERT_FALSE(rs.eof());
  EXPECT_EQ(rs.value("Word1").toString(), "word 3");
  EXPECT_TRUE(rs.value("Template1").isNull());
  const qint32 copy = rs.value("ID").toInt();
  EXPECT_NE(folders::KeysOf(window->Folders().lvFolders).find(QString("PK%1").arg(copy)), nullptr);
  // The picture is page 3's (130 pixels wide), not the shown strip's first.
  const QString subPath = g_dbMain.openRecordset("SELECT [Database] AS P FROM Databases WHERE ID = ?1",
                                                 {rs.value("DatabaseID")})
                              .value("P")
                              .toString();
  imaging::ImageHolder stored;
  ASSERT_EQ(stored.ImgLoadMemory(readPicture(subPath, copy).toByteArray()), 0);
  EXPECT_EQ(stored.ImgWidth(), 130);
  EXPECT_FALSE(g_bOccupied);
}

TEST_F(MainWindowOnArchive, PrintButtonCtrlPAndRegionPrintPdfFiles) {
  // Without a printer on the system the print dialog offers PDF files in
  // the home folder.
  const QByteArray oldHome = qgetenv("HOME");
  QTemporaryDir home;
  qputenv("HOME", home.path().toLocal8Bit());
  start();
  showDocument(folder, QStringLiteral("January"));
  viewer::MainViewer& v = window->Viewer();
  ASSERT_EQ(v.m_nShownDocumentId, january);
  struct Step {
    std::function<void()> act;
    int dialogs;
    QString file;  // the job's file; empty: nothing printed
  };
  const Step steps[] = {
      {[&] { pressButton(shell::kActionPrint); }, 1, "print.pdf"},
      {[&] {
         folders::ListView* list = window->Folders().lvFolders;
         list->setFocus();
         QTest::keyClick(list, Qt::Key_P, Qt::ControlModifier);
       },
       1, "print_001.pdf"},
      {[&] {
         v.lMain->ImgSetRegionRect(0, 0, 60, 40);
         window->Dispatch().Action(shell::kActionPrintSelection);
       },
       1, "print_002.pdf"},
      // The region is gone: id 26 does nothing.
      {[&] { window->Dispatch().Action(shell::kActionPrintSelection); }, 0, ""},
      {[&] { window->Dispatch().MenuClicked(QStringLiteral("piPrintDoc2")); }, 1,
       "print_003.pdf"},
  };
  int files = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.file.toStdString());
    printtest::PrintDialogAnswerer answer(true);
    s.act();
    EXPECT_EQ(answer.count(), s.dialogs);
    if (!s.file.isEmpty()) {
      ++files;
      EXPECT_EQ(printtest::ReadPdfInfo(home.filePath(s.file)).pages, 1);
    }
    EXPECT_EQ(QDir(home.path()).entryList({"*.pdf"}, QDir::Files).size(), files);
    EXPECT_FALSE(g_bOccupied);
  }
  EXPECT_FALSE(v.lMain->ImgRegionExists());
  EXPECT_EQ(v.m_nShownDocumentId, january);
  qputenv("HOME", oldHome);
}

// The list pop-up's merge entry joins the selected documents and opens the
// new document's properties; on that document the entry splits it again.
TEST_F(MainWindowOnArchive, ListPopUpMergesTwoDocumentsAndSplitsThemAgain) {
  start();
  folders::MainFolders& f = window->Folders();
  const auto templateOf = [](qint32 id) {
    return g_dbMain.openRecordset("SELECT Template1 FROM Folders WHERE ID = ?1", {id}).value("Template1");
  };

  showDocument(folder, QStringLiteral("January"));
  folders::ListRow* february = itemNamed(f.lvFolders, QStringLiteral("February"));
  ASSERT_NE(february, nullptr);
  QTest::mouseClick(f.lvFolders->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    f.lvFolders->visualItemRect(february).center());
  ASSERT_EQ(f.lvFolders->selectedItems().size(), 2);
  // The top one of the two is the head.
  const bool januaryFirst = f.lvFolders->indexOfTopLevelItem(itemNamed(f.lvFolders, QStringLiteral("January"))) <
                            f.lvFolders->indexOfTopLevelItem(february);
  const qint32 head = januaryFirst ? january : this->february;
  const qint32 page2 = januaryFirst ? this->february : january;
  const QString headName = januaryFirst ? QStringLiteral("January") : QStringLiteral("February");
  const QString page2Name = januaryFirst ? QStringLiteral("February") : QStringLiteral("January");
  {
    ModalAnswer<dlgEdit> properties([](dlgEdit* d) { QTest::mouseClick(d->OkButton(), Qt::LeftButton); });
    popUpListMerge(february);
    EXPECT_EQ(properties.seen(), 1);
  }
  EXPECT_EQ(templateOf(head).toString(), "MP[" + headName + "]");
  EXPECT_EQ(templateOf(page2).toString(), QString("MC%1").arg(head));
  folders::ListRow* merged = folders::KeysOf(f.lvFolders).find(QString("MK%1").arg(head));
  ASSERT_NE(merged, nullptr);
  EXPECT_TRUE(merged->isSelected());
  EXPECT_EQ(merged->text(0), headName);
  EXPECT_EQ(itemNamed(f.lvFolders, page2Name), nullptr);

  testsupport::MessageBoxAnswerer yes({QMessageBox::Yes});
  popUpListMerge(merged);
  ASSERT_EQ(yes.boxes().size(), 1);
  EXPECT_EQ(yes.boxes()[0].text, "Split this document into single pages?");
  EXPECT_TRUE(templateOf(january).isNull());
  EXPECT_TRUE(templateOf(this->february).isNull());
  EXPECT_NE(folders::KeysOf(f.lvFolders).find(QString("PK%1").arg(head)), nullptr);
  EXPECT_NE(folders::KeysOf(f.lvFolders).find(QString("PK%1").arg(page2)), nullptr);
}

// Answers the file dialogs of a test as they come up: a folder dialog is
// set to `folder`, a save dialog gets `file`; both are accepted.
class ExportDialogs : public QObject {
 public:
  ExportDialogs(QString folder, QString file) : folder_(std::move(folder)), file_(std::move(file)) {
    connect(&timer_, &QTimer::timeout, this, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || dialog == last_) return;
      last_ = dialog;
      titles.append(dialog->windowTitle());
      if (dialog->fileMode() == QFileDialog::Directory) {
        dialog->setDirectory(folder_);
      } else {
        dialog->selectFile(file_);
      }
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    timer_.start(5);
  }
  QStringList titles;

 private:
  QString folder_, file_;
  QPointer<QFileDialog> last_;
  QTimer timer_;
};

TEST_F(MainWindowOnArchive, SaveToDiskExportsTheSelectionIntoTheChosenFolder) {
  start();
  QTemporaryDir out;
  showDocument(folder, QStringLiteral("January"));
  {
    ExportDialogs dialogs(out.path(), QString());
    window->Dispatch().Action(shell::kActionExport);
    EXPECT_EQ(dialogs.titles, QStringList{"Select location..."});
  }
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), (QStringList{"January.jpg", "January.txt"}));
  EXPECT_FALSE(g_bOccupied);

  // Both documents of the folder: one multipage TIFF named in FilePrint.
  folders::MainFolders& f = window->Folders();
  for (int i = 0; i < f.lvFolders->topLevelItemCount(); ++i)
    f.lvFolders->topLevelItem(i)->setSelected(true);
  {
    testsupport::MessageBoxAnswerer boxes({QMessageBox::Yes});
    // Colour pages: "No to all" keeps them in colour.
    QTimer halftone;
    QObject::connect(&halftone, &QTimer::timeout, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<dlgHalftoneMsg*>(w); d && d->isVisible()) d->cmdAnswer[3]->click();
    });
    halftone.start(10);
    ExportDialogs dialogs(out.path(), QDir(out.path()).filePath("both"));
    window->Dispatch().Action(shell::kActionExport);
    EXPECT_EQ(dialogs.titles, QStringList{"Enter filename..."});
  }
  imaging::ImageHolder probe;
  ASSERT_EQ(probe.ImgGetFileInfo(QDir(out.path()).filePath("both.tif")), 0);
  EXPECT_EQ(probe.ImgFilePageCount(), 2);
  EXPECT_FALSE(g_bOccupied);
}

// Another program on the same archive (a second connection to its file)
// deletes documents, or takes page 1 of one, while the document list shows
// them. Each command on such an entry, by its key, button or pop-up, says
// so in the search results' words and acts on nothing: no question, no
// dialog, no chooser, nothing written; the entry leaves the list or shows
// the document as it is now.
class AnotherProgram {
 public:
  explicit AnotherProgram(const QString& mainPath)
      : db_(dao::Database::open(mainPath, false, false, storetest::version5())) {}
  // What the delete of a whole document does to the rows.
  void deleteRow(qint32 id) { db_.execute(QStringLiteral("DELETE FROM Folders WHERE ID = ?1"), {id}); }
  dao::Database& db() { return db_; }

 private:
  dao::Database db_;
};

TEST_F(MainWindowOnArchive, CommandsOnEntriesAnotherProgramDeletedActOnNothing) {
  start();
  folders::MainFolders& f = window->Folders();
  QTemporaryDir out;
  const QString gone = QStringLiteral("This element no longer exists");
  struct Case {
    const char* what;
    std::function<void()> act;
    bool withJanuary;  // January selected too: one entry gone, one not
  };
  const auto listKey = [&](int key, Qt::KeyboardModifiers modifiers = {}) {
    window->activateWindow();
    f.lvFolders->setFocus();
    QTest::keyClick(f.lvFolders, Qt::Key(key), modifiers);
  };
  const Case cases[] = {
      {"Properties from the toolbar", [&] { pressButton(shell::kActionProperties); }, false},
      {"Properties by Ctrl+E", [&] { listKey(Qt::Key_E, Qt::ControlModifier); }, false},
      {"Delete by Del", [&] { listKey(Qt::Key_Delete); }, false},
      {"Delete of two", [&] { listKey(Qt::Key_Delete); }, true},
      {"Export", [&] { window->Dispatch().Action(shell::kActionExport); }, false},
      {"Export of two", [&] { window->Dispatch().Action(shell::kActionExport); }, true},
      {"Move from the toolbar", [&] { pressButton(shell::kActionMove); }, false},
      {"Print by Ctrl+P", [&] { listKey(Qt::Key_P, Qt::ControlModifier); }, false},
      {"Merge from the pop-up", [&] { popUpListMerge(itemNamed(f.lvFolders, "Doomed")); }, true},
      {"Keypad plus", [&] { listKey(Qt::Key_Plus, Qt::KeypadModifier); }, false},
      {"Recognition from the toolbar", [&] { pressButton(shell::kActionOcr); }, false},
  };
  const QByteArray oldHome = qgetenv("HOME");
  QTemporaryDir home;
  qputenv("HOME", home.path().toLocal8Bit());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const qint32 doomed = addRow(QStringLiteral("Doomed 01"), folder, false, QVariant(), 1);
    putPicture(sub, doomed, viewertest::encodePage(100, 80, 24));
    g_dbMain.execute("UPDATE Folders SET Name = 'Doomed' WHERE ID = ?1", {doomed});
    // The folder opened again lists it.
    f.FoldersLoad(folder, 0, true, false);
    click(f.lvFolders, itemNamed(f.lvFolders, QStringLiteral("Doomed")));
    if (c.withJanuary) {
      folders::ListRow* jan = itemNamed(f.lvFolders, QStringLiteral("January"));
      QTest::mouseClick(f.lvFolders->viewport(), Qt::LeftButton, Qt::ControlModifier,
                        f.lvFolders->visualItemRect(jan).center());
      ASSERT_EQ(f.lvFolders->selectedItems().size(), 2);
    }
    AnotherProgram(main_).deleteRow(doomed);
    // The list has the focus, as after the user's click (a box closed
    // before may have left the window inactive).
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    f.lvFolders->setFocus();

    testsupport::MessageBoxAnswerer boxes({QMessageBox::Yes});
    ModalAnswer<dlgEdit> properties([](dlgEdit* d) { QTest::mouseClick(d->CancelButton(), Qt::LeftButton); });
    ExportDialogs dialogs(out.path(), QDir(out.path()).filePath("both"));
    printtest::PrintDialogAnswerer print(false);
    c.act();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.boxes()[0].text.contains(gone)) << boxes.boxes()[0].text.toStdString();
    EXPECT_EQ(properties.seen(), 0);
    EXPECT_TRUE(dialogs.titles.isEmpty());
    EXPECT_EQ(print.count(), 0);
    const frmDestination* chooser = window->Moves().Destination();
    EXPECT_TRUE(chooser == nullptr || !chooser->isVisible());
    EXPECT_EQ(itemNamed(f.lvFolders, QStringLiteral("Doomed")), nullptr);
    EXPECT_NE(itemNamed(f.lvFolders, QStringLiteral("January")), nullptr);
    EXPECT_EQ(rowCount("SELECT ID FROM Folders WHERE ID = ?1", {january}), 1);
    EXPECT_TRUE(g_dbMain.openRecordset("SELECT Template1 FROM Folders WHERE ID = ?1", {january})
                    .value("Template1")
                    .isNull());
    if (c.withJanuary) {
      // The entry that stands stays selected, ready for the command again.
      ASSERT_EQ(f.lvFolders->selectedItems().size(), 1);
      EXPECT_EQ(f.lvFolders->selectedItems()[0]->text(0), "January");
    }
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(home.path()).entryList({"*.pdf"}, QDir::Files).isEmpty());
    EXPECT_FALSE(g_bOccupied);
  }
  qputenv("HOME", oldHome);
}

// Page 1 of a three-page document goes in the other program: its pages 2
// and 3 are a two-page document now. Del on the entry deletes nothing and
// shows that document; Del then asks for it by its name. A document the
// other program deletes while the question is up is reported after Yes,
// not taken away as if deleted.
TEST_F(MainWindowOnArchive, DeleteOfAnEntryAnotherProgramChangedDeletesNothing) {
  start();
  folders::MainFolders& f = window->Folders();
  const QList<qint32> multi = addMultipage(QStringLiteral("Multi"), folder, 3);
  showDocument(folder, QStringLiteral("Multi"));
  ASSERT_EQ(itemNamed(f.lvFolders, "Multi")->text(1), "3");
  {
    // As the removal of page 1 does it: page 2 takes the head's fields.
    AnotherProgram other(main_);
    other.db().execute(
        "UPDATE Folders SET Template1 = 'MP[Multi - 02]', Page = 1, "
        "Name = (SELECT Name FROM Folders WHERE ID = ?2), Date = (SELECT Date FROM Folders WHERE ID = ?2) "
        "WHERE ID = ?1",
        {multi[1], multi[0]});
    other.deleteRow(multi[0]);
    other.db().execute("UPDATE Folders SET Template1 = ?1, Page = 2 WHERE ID = ?2",
                       {QStringLiteral("MC%1").arg(multi[1]), multi[2]});
  }
  window->activateWindow();
  f.lvFolders->setFocus();
  {
    testsupport::MessageBoxAnswerer boxes({QMessageBox::Yes});
    QTest::keyClick(f.lvFolders, Qt::Key_Delete);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.boxes()[0].text.contains("This element no longer exists"));
  }
  EXPECT_EQ(rowCount("SELECT ID FROM Folders WHERE ID IN (?1, ?2)", {multi[1], multi[2]}), 2);
  folders::ListRow* entry = itemNamed(f.lvFolders, "Multi");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(folders::KeyOf(entry), folders::ItemKey(folders::kMultipagePrefix, multi[1]));
  EXPECT_EQ(entry->text(1), "2");
  EXPECT_EQ(window->Viewer().PageTable.size(), 3u);  // the strip of its two pages
  {
    testsupport::MessageBoxAnswerer boxes({QMessageBox::No});
    f.lvFolders->setFocus();
    QTest::keyClick(f.lvFolders, Qt::Key_Delete);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.boxes()[0].text.contains("'Multi'")) << boxes.boxes()[0].text.toStdString();
  }

  // Gone while the question is up.
  showDocument(folder, QStringLiteral("February"));
  QStringList texts;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || (!texts.isEmpty() && texts.last() == box->text())) return;
    texts << box->text();
    if (texts.size() == 1) {
      AnotherProgram(main_).deleteRow(february);
      box->button(QMessageBox::Yes)->click();
    } else {
      box->button(QMessageBox::Ok)->click();
    }
  });
  answer.start(10);
  f.lvFolders->setFocus();
  QTest::keyClick(f.lvFolders, Qt::Key_Delete);
  answer.stop();
  ASSERT_EQ(texts.size(), 2);
  EXPECT_TRUE(texts[0].contains("'February'"));
  EXPECT_TRUE(texts[1].contains("This element no longer exists"));
  EXPECT_EQ(itemNamed(f.lvFolders, QStringLiteral("February")), nullptr);
  EXPECT_FALSE(g_bOccupied);
}

// The properties dialog is up when the other program deletes the
// document: OK writes nothing and says why, without a word of sub
// databases.
TEST_F(MainWindowOnArchive, PropertiesOfADocumentDeletedMeanwhileSaySo) {
  start();
  folders::MainFolders& f = window->Folders();
  showDocument(folder, QStringLiteral("February"));
  testsupport::MessageBoxAnswerer boxes;
  {
    ModalAnswer<dlgEdit> answer([&](dlgEdit* d) {
      AnotherProgram(main_).deleteRow(february);
      d->ActiveCombo()->setEditText(QStringLiteral("March"));
      QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    });
    pressButton(shell::kActionProperties);
    EXPECT_EQ(answer.seen(), 1);
  }
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.boxes()[0].text.contains("This element no longer exists"))
      << boxes.boxes()[0].text.toStdString();
  EXPECT_EQ(rowCount("SELECT ID FROM Folders WHERE Name = 'March'"), 0);
  EXPECT_EQ(itemNamed(f.lvFolders, QStringLiteral("February")), nullptr);
  EXPECT_EQ(itemNamed(f.lvFolders, QStringLiteral("March")), nullptr);
}

// The document the viewer shows, whichever view it is in; -1 for none.
static qint32 shownInViewer(const viewer::MainViewer& v) {
  if (v.m_bMultiPageView && v.PageTable.size() > 1) return v.PageTable[1].nId;
  return v.lMain->ImgHandle() != 0 ? v.m_nShownDocumentId : -1;
}

// The merge opens the new document's properties; the other program deletes
// it while they are up. OK writes nothing and says the document is gone,
// not that changing the data failed; neither the list nor the viewer shows
// it afterwards.
TEST_F(MainWindowOnArchive, PropertiesAfterAMergeOfADocumentDeletedMeanwhileSaySo) {
  start();
  folders::MainFolders& f = window->Folders();
  const qint32 march = addRow(QStringLiteral("March"), folder, false, QVariant(), 1);
  putPicture(sub, march, viewertest::encodePage(150, 80, 24));
  f.FoldersLoad(folder, 0, true, false);
  showDocument(folder, QStringLiteral("January"));
  folders::ListRow* second = itemNamed(f.lvFolders, QStringLiteral("February"));
  ASSERT_NE(second, nullptr);
  QTest::mouseClick(f.lvFolders->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    f.lvFolders->visualItemRect(second).center());
  ASSERT_EQ(f.lvFolders->selectedItems().size(), 2);
  qint32 head = 0;
  // The boxes, and what the viewer shows while each is up.
  QStringList texts;
  QList<qint32> shownWhileTold;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    texts << box->text();
    shownWhileTold << shownInViewer(window->Viewer());
    box->button(QMessageBox::Ok)->click();
  });
  answer.start(10);
  {
    ModalAnswer<dlgEdit> properties([&](dlgEdit* d) {
      // The new document is on show behind its dialog.
      head = shownInViewer(window->Viewer());
      EXPECT_TRUE(head == january || head == february) << head;
      // As the other program's delete of a document takes its pages too.
      AnotherProgram(main_).db().execute(
          "DELETE FROM Folders WHERE ID = ?1 OR Template1 = ?2", {head, QString("MC%1").arg(head)});
      d->ActiveCombo()->setEditText(QStringLiteral("Renamed"));
      QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    });
    popUpListMerge(second);
    ASSERT_EQ(properties.seen(), 1);
  }
  answer.stop();
  ASSERT_EQ(texts.size(), 1);
  EXPECT_EQ(texts[0], "This element no longer exists. It has most likely been deleted.");
  EXPECT_NE(shownWhileTold[0], head);
  EXPECT_EQ(rowCount("SELECT ID FROM Folders WHERE Name = 'Renamed'"), 0);
  EXPECT_EQ(folders::KeysOf(f.lvFolders).find(QString("MK%1").arg(head)), nullptr);
  EXPECT_EQ(itemNamed(f.lvFolders, QStringLiteral("Renamed")), nullptr);
  EXPECT_NE(shownInViewer(window->Viewer()), head);
  EXPECT_NE(itemNamed(f.lvFolders, QStringLiteral("March")), nullptr);
  EXPECT_FALSE(g_bOccupied);
}

// A folder's properties, opened from the tree, while the other program
// deletes the folder: OK writes nothing, says the folder is gone, and its
// node leaves the tree.
TEST_F(MainWindowOnArchive, PropertiesOfAFolderDeletedMeanwhileSaySo) {
  start();
  folders::MainFolders& f = window->Folders();
  const qint32 drafts = addRow(QStringLiteral("Drafts"), 0, true);
  f.FoldersLoad(0, 0, true, false);
  click(f.tvFolders, folders::GetNode(f.tvFolders, drafts));
  ASSERT_EQ(f.GetParent(), drafts);
  f.tvFolders->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == f.tvFolders; }, 20000));
  testsupport::MessageBoxAnswerer boxes;
  {
    ModalAnswer<dlgNewFolder> answer([&](dlgNewFolder* d) {
      AnotherProgram(main_).deleteRow(drafts);
      d->ActiveCombo()->setEditText(QStringLiteral("Finals"));
      QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    });
    pressButton(shell::kActionProperties);
    ASSERT_EQ(answer.seen(), 1);
  }
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text, "This element no longer exists. It has most likely been deleted.");
  EXPECT_EQ(rowCount("SELECT ID FROM Folders WHERE Name = 'Finals'"), 0);
  EXPECT_EQ(folders::GetNode(f.tvFolders, drafts), nullptr);
  EXPECT_EQ(f.GetParent(), 0);
}

// A stored file opened from the list (a double click) while another program
// holds its sub database: whether this program has read that sub database
// before or not, one box says that it cannot be opened now and why, and
// none that the document does not exist. Once the hold ends it opens.
TEST_F(MainWindowOnArchive, AStoredFileOfAHeldSubDatabaseSaysTheDatabaseIsInUse) {
  start();
  TestDesktop desktop(TestDesktop::KeepUserFolders);  // no program for PDF files: the opener says so
  folders::MainFolders& f = window->Folders();
  const qint32 letter = addRow(QStringLiteral("Letter"), folder, false, "FFSTR_PDF", 1);
  putPicture(sub, letter, QByteArray("%PDF-1.4 letter"));
  const QString second = makeSub(2);
  const qint32 contract = addRow(QStringLiteral("Contract"), folder, false, "FFSTR_PDF", 2);
  putPicture(second, contract, QByteArray("%PDF-1.4 contract"));
  // January's picture is read from the first sub database; the second one
  // is not read before the hold.
  showDocument(folder, QStringLiteral("January"));
  ASSERT_EQ(g_sOpenSubDatabase, sub);
  const daotest::ScopedLockWaitBounds bounds({.readMs = 300, .writeMs = 300});
  const auto open = [&](const QString& name) {
    folders::ListRow* item = itemNamed(f.lvFolders, name);
    ASSERT_NE(item, nullptr);
    const QPoint at = f.lvFolders->visualItemRect(item).center();
    QTest::mousePress(f.lvFolders->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(f.lvFolders->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(f.lvFolders->viewport(), Qt::LeftButton, {}, at);
  };
  const struct {
    const char* name;
    QString path;
  } cases[] = {{"Letter", sub}, {"Contract", second}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      testsupport::OtherProgramHold other(c.path);
      ASSERT_TRUE(other.held()) << other.output().toStdString();
      testsupport::MessageBoxAnswerer boxes;
      open(c.name);
      ASSERT_EQ(boxes.boxes().size(), 1);
      EXPECT_EQ(boxes.boxes()[0].text,
                "The sub database '" + QDir::toNativeSeparators(c.path) +
                    "' cannot be opened now. Another program is using the database. Please try "
                    "again later.");
    }
    testsupport::MessageBoxAnswerer boxes;
    open(c.name);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_FALSE(boxes.boxes()[0].text.contains("Another program")) << boxes.boxes()[0].text.toStdString();
    EXPECT_FALSE(boxes.boxes()[0].text.contains("does not exist")) << boxes.boxes()[0].text.toStdString();
    EXPECT_TRUE(boxes.boxes()[0].text.contains(".pdf")) << boxes.boxes()[0].text.toStdString();
  }
  EXPECT_FALSE(g_bOccupied);
}

// A click on the node of the folder on show opens it anew: a document the
// other program filed there meanwhile appears and one it deleted goes; the
// entries selected before that still stand stay selected, and the document
// on show that still stands is not loaded again. From the search results
// the click goes to the document list, read anew as well.
TEST_F(MainWindowOnArchive, AClickOnTheNodeOfTheFolderOnShowReadsItsListAgain) {
  start();
  folders::MainFolders& f = window->Folders();
  const qint32 march = addRow(QStringLiteral("March"), folder, false, QVariant(), 1);
  putPicture(sub, march, viewertest::encodePage(150, 80, 24));
  TestLog log;
  qint32 filed = 0;
  // What the other program does: files a document into the folder, and
  // deletes one.
  const auto fileAndDelete = [&](const QString& name, qint32 deleted) {
    AnotherProgram other(main_);
    other.db().execute(
        "INSERT INTO Folders (Name, Parent, IsFolder, Date, DatabaseID) VALUES (?1, ?2, 0, '20240301', 1)",
        {name, folder});
    filed = other.db().openRecordset("SELECT MAX(ID) AS M FROM Folders").value("M").toInt();
    putPicture(sub, filed, viewertest::encodePage(130, 70, 24));
    if (deleted != 0) other.deleteRow(deleted);
  };
  const auto selectedNames = [&] {
    QStringList names;
    for (int i = 0; i < f.lvFolders->topLevelItemCount(); ++i)
      if (f.lvFolders->topLevelItem(i)->isSelected()) names << f.lvFolders->topLevelItem(i)->text(0);
    return names;
  };
  const auto clickFolderNode = [&] { click(f.tvFolders, folders::GetNode(f.tvFolders, folder)); };

  // One document on show: it stays, not loaded again.
  showDocument(folder, QStringLiteral("February"));
  ASSERT_EQ(shownInViewer(window->Viewer()), february);
  fileAndDelete(QStringLiteral("April"), march);
  User::EmptyLogFile();
  clickFolderNode();
  EXPECT_NE(itemNamed(f.lvFolders, QStringLiteral("April")), nullptr);
  EXPECT_EQ(itemNamed(f.lvFolders, QStringLiteral("March")), nullptr);
  EXPECT_EQ(selectedNames(), QStringList{"February"});
  EXPECT_EQ(shownInViewer(window->Viewer()), february);
  EXPECT_FALSE(log.text().contains(QString("Load image [%1]").arg(february))) << log.text().toStdString();
  EXPECT_EQ(f.tsListView->currentIndex(), 0);

  // Two selected, one of them deleted: the other stays selected and shows.
  folders::ListRow* april = itemNamed(f.lvFolders, QStringLiteral("April"));
  ASSERT_NE(april, nullptr);
  QTest::mouseClick(f.lvFolders->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    f.lvFolders->visualItemRect(april).center());
  ASSERT_EQ(selectedNames().size(), 2);
  fileAndDelete(QStringLiteral("May"), february);
  clickFolderNode();
  EXPECT_NE(itemNamed(f.lvFolders, QStringLiteral("May")), nullptr);
  EXPECT_EQ(itemNamed(f.lvFolders, QStringLiteral("February")), nullptr);
  EXPECT_EQ(selectedNames(), QStringList{"April"});
  const qint32 aprilId = folders::TagOf(itemNamed(f.lvFolders, QStringLiteral("April"))).toInt();
  EXPECT_EQ(shownInViewer(window->Viewer()), aprilId);

  // From the search results: the document list's tab, read anew.
  searchFor(QStringLiteral("Terms"));
  fileAndDelete(QStringLiteral("June"), 0);
  clickFolderNode();
  EXPECT_EQ(f.tsListView->currentIndex(), 0);
  EXPECT_EQ(f.lvActiveRef, f.lvFolders);
  EXPECT_NE(itemNamed(f.lvFolders, QStringLiteral("June")), nullptr);
  EXPECT_EQ(selectedNames(), QStringList{"April"});
  EXPECT_EQ(shownInViewer(window->Viewer()), aprilId);
  EXPECT_FALSE(g_bOccupied);
}

// The entry the user clicks went in the other program: it leaves the list
// with nothing selected, and the toolbar's Delete goes off with the menu's,
// as there is nothing left to delete; a click on an entry that stands
// brings both back.
TEST_F(MainWindowOnArchive, DeleteIsOffOnceAStaleEntryLeftWithNothingSelected) {
  start();
  folders::MainFolders& f = window->Folders();
  shell::ToolbarButton* del = window->Toolbars().GetToolbarButton(shell::kActionDelete, -1);
  ASSERT_NE(del, nullptr);
  showDocument(folder, QStringLiteral("February"));
  ASSERT_EQ(QApplication::focusWidget(), f.lvFolders);
  ASSERT_TRUE(del->Enabled());
  AnotherProgram(main_).deleteRow(february);
  {
    testsupport::MessageBoxAnswerer boxes;
    click(f.lvFolders, itemNamed(f.lvFolders, QStringLiteral("February")));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.boxes()[0].text.contains("This element no longer exists"));
  }
  EXPECT_EQ(itemNamed(f.lvFolders, QStringLiteral("February")), nullptr);
  EXPECT_TRUE(f.lvFolders->selectedItems().isEmpty());
  EXPECT_FALSE(del->Enabled());
  EXPECT_FALSE(window->Menus().Item(QStringLiteral("miDelete"))->isEnabled());
  {
    // Pressed anyway, it does nothing: no question.
    testsupport::MessageBoxAnswerer boxes({QMessageBox::Yes});
    pressButton(shell::kActionDelete);
    EXPECT_TRUE(boxes.boxes().isEmpty());
  }
  EXPECT_EQ(rowCount("SELECT ID FROM Folders WHERE ID = ?1", {january}), 1);
  click(f.lvFolders, itemNamed(f.lvFolders, QStringLiteral("January")));
  EXPECT_TRUE(del->Enabled());
  EXPECT_TRUE(window->Menus().Item(QStringLiteral("miDelete"))->isEnabled());
}

// A pop-up command on the node of a folder the other program deleted: the
// folder's opening says so and the node leaves; the command then acts on
// nothing, least of all on the folder the tree highlights instead.
TEST_F(MainWindowOnArchive, TheTreePopUpOnAFolderAnotherProgramDeletedActsOnNothing) {
  start();
  folders::MainFolders& f = window->Folders();
  showDocument(folder, QStringLiteral("January"));
  {
    AnotherProgram other(main_);
    other.deleteRow(terms);
    other.deleteRow(contracts);
  }
  testsupport::MessageBoxAnswerer boxes({QMessageBox::Yes});
  popUpTreeEntry(contracts, QStringLiteral("piDeleteFolder"));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.boxes()[0].text.contains("This element no longer exists"))
      << boxes.boxes()[0].text.toStdString();
  EXPECT_EQ(folders::GetNode(f.tvFolders, contracts), nullptr);
  EXPECT_EQ(rowCount("SELECT ID FROM Folders WHERE ID IN (?1, ?2, ?3)", {folder, january, february}), 3);
  EXPECT_EQ(f.GetParent(), folder);
  EXPECT_EQ(f.tvFolders->currentItem(), folders::GetNode(f.tvFolders, folder));
  EXPECT_NE(itemNamed(f.lvFolders, QStringLiteral("January")), nullptr);
  EXPECT_FALSE(g_bOccupied);
}

// Another program deletes the folder on show while a picture is imported
// into it, after the picture was stored: the import says that the folder
// no longer exists, files nothing and takes its picture back, and the
// window then shows what stands, as after a click on the deleted folder's
// node: the folder above it in the list, the tree and the status bar, the
// deleted folder's node gone, and Delete for what the list selects.
TEST_F(MainWindowOnArchive, AnImportRefusedForADeletedFolderShowsTheFolderAboveIt) {
  start();
  const qint32 inbox = addRow(QStringLiteral("Inbox"), folder, true);
  folders::MainFolders& f = window->Folders();
  click(f.tvFolders, folders::GetNode(f.tvFolders, folder));
  click(f.tvFolders, folders::GetNode(f.tvFolders, inbox));
  ASSERT_EQ(f.GetParent(), inbox);
  ASSERT_EQ(window->StatusPanel(1)->text(), "Current folder:\\Invoices\\Inbox");

  AnotherProgram other(main_);
  bool deleted = false;
  database::SetStoreStepHook([&](database::StoreStep step, const QString& path) {
    if (path == main_ || step != database::StoreStep::AfterCommit || deleted) return;
    deleted = other.db().execute(QStringLiteral("DELETE FROM Folders WHERE ID = ?1"), {inbox}) == 1;
  });
  testsupport::MessageBoxAnswerer boxes;
  importReceipt(*window);
  database::SetStoreStepHook({});
  ASSERT_TRUE(deleted);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text, "The destination folder no longer exists.\r\n\r\nCode: 3021");
  EXPECT_EQ(rowCount("SELECT ID FROM Folders WHERE Name = 'Receipt'"), 0);
  EXPECT_EQ(unnamedPictures(), 0);

  EXPECT_EQ(f.GetParent(), folder);
  EXPECT_EQ(window->StatusPanel(1)->text(), "Current folder:\\Invoices");
  EXPECT_EQ(folders::GetNode(f.tvFolders, inbox), nullptr);
  QTreeWidgetItem* highlighted = f.tvFolders->currentItem();
  ASSERT_NE(highlighted, nullptr);
  EXPECT_EQ(highlighted, folders::GetNode(f.tvFolders, folder));
  EXPECT_TRUE(highlighted->isSelected());
  EXPECT_EQ(f.lvActiveRef, f.lvFolders);
  // As any opening of the folder: its first document selected and shown,
  // which Delete then deletes.
  ASSERT_EQ(f.lvFolders->topLevelItemCount(), 2);
  folders::ListRow* first = f.lvFolders->topLevelItem(0);
  EXPECT_EQ(first->text(0), "February");
  EXPECT_EQ(f.lvFolders->selectedItems(), QList<folders::ListRow*>{first});
  EXPECT_EQ(shownInViewer(window->Viewer()), february);
  shell::ToolbarButton* del = window->Toolbars().GetToolbarButton(shell::kActionDelete, -1);
  ASSERT_NE(del, nullptr);
  EXPECT_TRUE(del->Enabled());
  EXPECT_TRUE(window->Menus().Item(QStringLiteral("miDelete"))->isEnabled());
  EXPECT_FALSE(g_bOccupied);
}

// The export entries of the list's pop-up and of the page pop-up, chosen
// with the mouse and the keyboard in the real menus: each asks for the
// folder and writes the document shown there.
TEST_F(MainWindowOnArchive, PopUpExportEntriesWriteIntoTheChosenFolder) {
  start();
  folders::MainFolders& f = window->Folders();
  viewer::MainViewer& v = window->Viewer();
  showDocument(folder, QStringLiteral("January"));
  ASSERT_EQ(v.m_nShownDocumentId, january);
  // Walks the open pop-ups along `path` (a sub-menu entry opens its menu)
  // and triggers the last entry; true once that entry was chosen.
  const auto choose = [&](const QStringList& path, const std::function<void()>& rightClick) {
    int step = 0;
    QTimer walk;
    QObject::connect(&walk, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu || step >= path.size()) return;
      QAction* entry = window->Menus().Item(path[step]);
      if (!menu->actions().contains(entry)) return;
      ++step;
      testsupport::ChooseMenuEntry(menu, entry);
    });
    walk.start(10);
    rightClick();
    return step == path.size();
  };
  struct Case {
    const char* name;
    QStringList path;
    std::function<void()> rightClick;
  };
  const Case cases[] = {
      {"document list",
       {QStringLiteral("piExport")},
       [&] {
         folders::ListRow* item = itemNamed(f.lvFolders, QStringLiteral("January"));
         QTest::mousePress(f.lvFolders->viewport(), Qt::RightButton, {},
                           f.lvFolders->visualItemRect(item).center());
         testsupport::releaseMouseButtons();  // over the pop-up, gone by now
       }},
      {"page",
       {QStringLiteral("piPage"), QStringLiteral("piExport2")},
       [&] {
         QTest::mousePress(v.lMain, Qt::RightButton, {}, {20, 20});
         QTest::mouseRelease(v.lMain, Qt::RightButton, {}, {20, 20});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir out;
    ExportDialogs dialogs(out.path(), QString());
    EXPECT_TRUE(choose(c.path, c.rightClick));
    EXPECT_EQ(dialogs.titles, QStringList{"Select location..."});
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files),
              (QStringList{"January.jpg", "January.txt"}));
    EXPECT_FALSE(g_bOccupied);
    EXPECT_TRUE(window->isEnabled());
  }
}

// Ctrl+F and the menu open the search dialog modally; its simple search
// fills the results tab and shows the first hit. The tree pop-up's search
// runs over the pressed folder only and leaves the box cleared.
TEST_F(MainWindowOnArchive, SearchFromKeyMenuAndTreePopUp) {
  start();
  folders::MainFolders& f = window->Folders();
  int dialogs = 0;
  std::function<void(dlgSearch&)> act;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<dlgSearch*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    ++dialogs;
    EXPECT_TRUE(g_bOccupied);
    act(*dialog);
  });
  answer.start(10);

  act = [](dlgSearch& d) {
    d.cmdSimpleSearch_Click();
    d.txtSimpleSearch->setText(QStringLiteral("uary"));
    QTest::mouseClick(d.OkButton[1], Qt::LeftButton);
  };
  QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(dialogs, 1);
  EXPECT_FALSE(g_bOccupied);
  EXPECT_EQ(f.lvActiveRef, f.lvSearchResults);
  EXPECT_EQ(f.lvSearchResults->topLevelItemCount(), 2);
  EXPECT_EQ(f.m_sSearchResultInfo.toStdString(),
            "Search results: ( 2 documents and 0 folders found )");
  ASSERT_NE(f.lvSearchResults->currentItem(), nullptr);
  EXPECT_EQ(f.lvSearchResults->currentItem()->text(0), QStringLiteral("February"));

  // The menu, a cancel: nothing searched, the window free again.
  act = [](dlgSearch& d) { QTest::mouseClick(d.CancelButton[1], Qt::LeftButton); };
  window->Menus().Item(QStringLiteral("miSearch"))->trigger();
  EXPECT_EQ(dialogs, 2);
  EXPECT_FALSE(g_bOccupied);
  EXPECT_EQ(f.lvSearchResults->topLevelItemCount(), 2);

  // The tree pop-up over Contracts: only Terms, the box ticked meanwhile.
  bool ticked = false;
  act = [&](dlgSearch& d) {
    ticked = d.cbThisFolderOnly->isChecked();
    d.cmdAdvSearch_Click();
    d.dtFrom->setDate(QDate(1990, 1, 1));
    d.dtTo->setDate(QDate(2030, 1, 1));
    QTest::mouseClick(d.OkButton[0], Qt::LeftButton);
  };
  QTimer choose;
  chooseInNextPopUp(choose, QStringLiteral("piSearch"));
  choose.start(10);
  QTreeWidgetItem* node = folders::GetNode(f.tvFolders, contracts);
  ASSERT_NE(node, nullptr);
  f.tvFolders->scrollToItem(node);
  QTest::mousePress(f.tvFolders->viewport(), Qt::RightButton, {},
                    f.tvFolders->visualItemRect(node).center());
  testsupport::releaseMouseButtons();  // over the pop-up, gone by now
  EXPECT_EQ(dialogs, 3);
  EXPECT_TRUE(ticked);
  EXPECT_EQ(f.GetParent(), contracts);
  ASSERT_EQ(f.lvSearchResults->topLevelItemCount(), 1);
  EXPECT_EQ(f.lvSearchResults->topLevelItem(0)->text(0), QStringLiteral("Terms"));
  ASSERT_NE(startup->Search(), nullptr);
  EXPECT_FALSE(startup->Search()->cbThisFolderOnly->isChecked());
  EXPECT_FALSE(g_bOccupied);
}
