// What a user does in the main window besides its menus and toolbars - keys,
// clicks and double clicks in the tree and the list, expanding and
// collapsing a folder, a drop, a recent archive, the choosers' OK, the
// folder pop-up's items - beside another program's hold of the archive:
// each gesture meets the hold once and tells it once, changes nothing, and
// leaves the list showing what it showed.

#include <gtest/gtest.h>

#include <QAction>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <functional>

#include "folders/tree_drop.h"
#include "platform/dao/test_lock_wait_bounds.h"
#include "search/dlg_search.h"
#include "shell/testing/held_window.h"
#include "shell/tree_drag.h"
#include "testsupport/menu_entry.h"
#include "testsupport/mouse_buttons.h"

namespace {

using shelltest::Meeting;

class HeldWindowGestures : public shelltest::HeldWindow {
 protected:
  folders::MainFolders& f() const { return window->Folders(); }
  QWidget* treeViewport() const { return f().tvFolders->viewport(); }
  QPoint listRowAt(int row) const {
    folders::ListRow* item = f().lvFolders->topLevelItem(row);
    return item ? f().lvFolders->visualItemRect(item).center() : QPoint();
  }
  // A user's double click: a click, then the second press, which the
  // window system gives as a double click, and its release. The hold comes
  // between the two: beside it from the first, the first click's box would
  // take the second press.
  static void firstClick(QWidget* viewport, QPoint at) {
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
  }
  static void secondClick(QWidget* viewport, QPoint at) {
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
  }
  // The arrow that expands or collapses the folder's node.
  QPoint branchOf(qint32 id) const {
    QTreeWidget* tree = f().tvFolders;
    QTreeWidgetItem* node = folders::GetNode(tree, id);
    if (!node) return {};
    tree->scrollToItem(node);
    const QRect r = tree->visualItemRect(node);
    return QPoint(r.left() - tree->indentation() / 2, r.center().y());
  }
  void setExpanded(qint32 id, bool expanded) {
    QTreeWidgetItem* node = folders::GetNode(f().tvFolders, id);
    ASSERT_NE(node, nullptr);
    if (node->isExpanded() != expanded) QTest::mouseClick(treeViewport(), Qt::LeftButton, {}, branchOf(id));
    ASSERT_TRUE(QTest::qWaitFor([&] {
      QTreeWidgetItem* n = folders::GetNode(f().tvFolders, id);
      return n && n->isExpanded() == expanded;
    }, 20000));
  }
  // The list's selection dragged onto the folder's node and dropped there.
  void dropSelectionOn(qint32 id) {
    // The drop's question and move come once the drag is over: as the
    // program's loop takes the drop's next event.
    const QPoint target = nodeAt(id);
    QMimeData data;
    data.setText(folders::MakeDragText(shell::TreeDrag::kListId));
    QDragEnterEvent enter(target, Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(treeViewport(), &enter);
    QDragMoveEvent move(target, Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(treeViewport(), &move);
    QDropEvent drop(target, Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(treeViewport(), &drop);
    QCoreApplication::processEvents();
  }
  // The recent archives' entry of the archive on show, as the File menu
  // lists it.
  QAction* recentEntryOfThisArchive() const {
    const QString name = QFileInfo(main_).fileName();
    for (int i = 0; i <= 4; ++i)
      if (QAction* entry = window->Menus().MRU(i);
          entry && entry->isVisible() && entry->text().contains(name))
        return entry;
    return nullptr;
  }
  // A right press at `at` in `viewport`, and `entry` chosen in the pop-up
  // menu that opens there.
  void popUpEntryAt(QWidget* viewport, QPoint at, const QString& entry) {
    QTimer pick;
    bool chosen = false;
    QObject::connect(&pick, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      pick.stop();
      chosen = true;
      testsupport::ChooseMenuEntry(menu, window->Menus().Item(entry));
    });
    pick.start(10);
    QTest::mousePress(viewport, Qt::RightButton, {}, at);
    testsupport::releaseMouseButtons();  // over the pop-up, gone by now
    EXPECT_TRUE(QTest::qWaitFor([&] { return chosen; }, 30000)) << "the pop-up did not open";
    pick.stop();
  }
  void popUpEntry(qint32 id, const QString& entry) { popUpEntryAt(treeViewport(), nodeAt(id), entry); }
  void popUpListEntry(folders::ListView* list, int row, const QString& entry) {
    popUpEntryAt(list->viewport(), list->visualItemRect(list->topLevelItem(row)).center(), entry);
  }
  // A simple search for `text` from the menu; its hits on show, all of
  // them selected.
  void searchAndSelectAll(const QString& text) {
    ASSERT_NO_FATAL_FAILURE(searchFor(text));
    folders::ListView* hits = f().lvSearchResults;
    ASSERT_EQ(f().lvActiveRef, hits);
    ASSERT_EQ(hits->topLevelItemCount(), 2);
    hits->setFocus();
    QTest::mouseClick(hits->viewport(), Qt::LeftButton, {},
                      hits->visualItemRect(hits->topLevelItem(0)).center());
    QTest::mouseClick(hits->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      hits->visualItemRect(hits->topLevelItem(1)).center());
    ASSERT_EQ(hits->selectedItems().size(), 2);
    window->SetState();
  }
  // The chooser up over the window, or nullptr.
  static frmDestination* chooserUp() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<frmDestination*>(w); d && d->isVisible()) return d;
    return nullptr;
  }
  // The items of the folder tree's pop-up menu, as it offers them.
  QStringList folderPopUpItems() const {
    QStringList names;
    for (QAction* item : window->Menus().Menu(QStringLiteral("migPopup2"))->actions())
      if (!item->isSeparator() && item->isVisible() && !item->objectName().isEmpty())
        names << item->objectName();
    return names;
  }
};

// One thing a user does, as they do it: what sets it up (with no hold),
// then the gesture itself, given while another program holds the archive.
struct Gesture {
  QString name;
  std::function<void()> prepare;
  std::function<void()> give;
  bool pictures = false;  // it reads or writes a document's pictures too
};

// Each gesture beside another program holding the main database whole:
// it waits once and says so in exactly one box, the hold's sentence with no
// code; nothing changes and the list keeps what it showed. Those on the
// documents, beside a held sub database, wait and tell at most once.
TEST_F(HeldWindowGestures, EachGestureMeetsTheHoldOnceAndTellsItOnce) {
  start();
  ASSERT_NO_FATAL_FAILURE(openInvoices());
  const daotest::ScopedLockWaitBounds bounds({.readMs = 150, .writeMs = 400});
  folders::ListView* list = f().lvFolders;
  frmDestination* chooser = nullptr;
  const auto key = [list](int k, Qt::KeyboardModifiers modifiers = {}) {
    return [list, k, modifiers] { QTest::keyClick(list, Qt::Key(k), modifiers); };
  };
  const std::vector<Gesture> gestures = {
      {"a click on another document in the list", {},
       [&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, listRowAt(1)); }, true},
      {"a double click on the document shown", [&] { firstClick(list->viewport(), listRowAt(0)); },
       [&] { secondClick(list->viewport(), listRowAt(0)); }, true},
      {"Enter in the list", {}, key(Qt::Key_Return), true},
      {"Delete in the list", {}, key(Qt::Key_Delete), true},
      {"the keypad's + in the list", {}, key(Qt::Key_Plus, Qt::KeypadModifier)},
      {"the keypad's - in the list", {}, key(Qt::Key_Minus, Qt::KeypadModifier)},
      {"a click on another folder in the tree", {},
       [&] { QTest::mouseClick(treeViewport(), Qt::LeftButton, {}, nodeAt(contracts)); }},
      {"a double click on another folder in the tree",
       [&] {
         setExpanded(cabinet, false);
         firstClick(treeViewport(), nodeAt(cabinet));
       },
       [&] { secondClick(treeViewport(), nodeAt(cabinet)); }},
      {"a folder expanded in the tree", [&] { setExpanded(cabinet, false); },
       [&] { QTest::mouseClick(treeViewport(), Qt::LeftButton, {}, branchOf(cabinet)); }},
      {"a folder collapsed in the tree", [&] { setExpanded(cabinet, true); },
       [&] { QTest::mouseClick(treeViewport(), Qt::LeftButton, {}, branchOf(cabinet)); }},
      {"the document dropped on another folder", {}, [&] { dropSelectionOn(contracts); }},
      {"the archive on show chosen among the recent archives",
       [&] { ASSERT_NE(recentEntryOfThisArchive(), nullptr); },
       [&] { recentEntryOfThisArchive()->trigger(); }},
      {"OK in the Move chooser",
       [&] {
         chooser = moveChooserShowing(contracts);
         ASSERT_NE(chooser, nullptr) << "the Move chooser did not come up on Contracts";
       },
       [&] { QTest::mouseClick(chooser->cmdOk, Qt::LeftButton); }},
      {"OK in the Merge chooser, on the search results",
       [&] {
         ASSERT_NO_FATAL_FAILURE(searchAndSelectAll(QStringLiteral("bill")));
         ASSERT_NO_FATAL_FAILURE(popUpListEntry(f().lvSearchResults, 1, QStringLiteral("miMerge")));
         ASSERT_TRUE(QTest::qWaitFor([&] { return chooserUp() != nullptr; }, 30000));
         chooser = chooserUp();
         ASSERT_TRUE(chooser->ShowFolder(contracts));
       },
       [&] { QTest::mouseClick(chooser->cmdOk, Qt::LeftButton); }},
  };
  const QString before = archiveState();
  for (const Gesture& gesture : gestures) {
    for (const bool mainHeld : {true, false}) {
      if (!mainHeld && !gesture.pictures) continue;
      SCOPED_TRACE((mainHeld ? "main database held: " : "sub database held: ") +
                   gesture.name.toStdString());
      if (gesture.prepare) {
        ASSERT_NO_FATAL_FAILURE(gesture.prepare());
      }
      const QStringList shownNow = listed();
      const Meeting m = beside(mainHeld ? main_ : sub, gesture.give);
      if (mainHeld) {
        expectToldOnce(m);
      } else {
        expectAtMostOnce(m);
      }
      expectWindowAsBefore(before, shownNow);
      ASSERT_NO_FATAL_FAILURE(restore());
    }
  }
}

// Each item of the folder tree's pop-up, chosen from the menu a right press
// on a folder other than the one on show opened, beside another program
// holding the main database: the folder cannot be opened, and the item
// stops there, told once; nothing of it acts on the folder on show (no
// dialog, no question, no change).
TEST_F(HeldWindowGestures, EachFolderPopUpItemStopsAtTheRefusedOpeningTellingItOnce) {
  start();
  ASSERT_NO_FATAL_FAILURE(openInvoices());
  const daotest::ScopedLockWaitBounds bounds({.readMs = 150, .writeMs = 400});
  const QStringList items = folderPopUpItems();
  ASSERT_GE(items.size(), 5) << items.join(QLatin1Char(' ')).toStdString();
  const QString before = archiveState();
  const QStringList shown = listed();
  for (const QString& item : items) {
    SCOPED_TRACE(item.toStdString());
    const Meeting m = beside(main_, [&] { popUpEntry(contracts, item); });
    expectToldOnce(m);
    EXPECT_EQ(m.windows, 0);
    EXPECT_EQ(m.asked, 0);
    EXPECT_EQ(f().GetParent(), folder);
    expectWindowAsBefore(before, shown);
    ASSERT_NO_FATAL_FAILURE(restore());
  }
}

}  // namespace
