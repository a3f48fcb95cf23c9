/*
 * Tests the chooser against real archives on disk, with hooks that record what it asks of the main
 * window. Archive builds a small folder tree, Record keeps what the hooks were told, and the
 * window tests press buttons and keys as a user would and then read the tree, the path label or
 * the record. Two tests check layout and placement sums, with no window. Where the chooser is
 * expected to unload itself it is made with new and watched through a QPointer.
 */
#include "folders/frm_destination.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <stdexcept>

#include "folders/dest_tree.h"
#include "folders/destination_layout.h"
#include "folders/folders_test_util.h"
#include "folders/new_folder_test_util.h"
#include "testsupport/message_box_answerer.h"

namespace {

using folderstest::AddFolder;
using folderstest::NewFolderAnswer;
using testsupport::MessageBoxAnswerer;

// An archive with A (holding B, holding C) and D at the top.
struct Archive {
  // The rows are written through a handle of their own, closed before db is opened, so a read-only
  // archive has its folders too.
  Archive(bool readOnly = false) : path(folderstest::MakeArchivePath()) {
    dao::Database w = folderstest::OpenArchive(path);
    a = AddFolder(w, "A");
    b = AddFolder(w, "B", a);
    c = AddFolder(w, "C", b);
    d = AddFolder(w, "D");
    w.close();
    db = folderstest::OpenArchive(path, readOnly);
  }
  QString path;
  dao::Database db;
  std::int32_t a = 0, b = 0, c = 0, d = 0;
};

struct Record {
  int moves = 0;
  int merges = 0;
  QList<QPair<bool, bool>> occupied;
  QList<QList<QVariant>> mirrored;
};

// The hooks keep the pointer and a reference to r, so both must outlive the chooser; the tests
// declare them before it.
DestinationHooks Hooks(dao::Database* db, Record& r) {
  DestinationHooks h;
  h.mainDatabase = [db] { return db; };
  h.moveToFolder = [&r] { ++r.moves; };
  h.initMerge = [&r] { ++r.merges; };
  h.setOccupied = [&r](bool o, bool f) { r.occupied.append({o, f}); };
  h.mirrorNewFolder = [&r](std::int32_t p, std::int32_t id, const QString& n, bool child) {
    r.mirrored.append({p, id, n, child});
  };
  return h;
}

// Returns the children's keys in tree order, not their captions: FK with the folder's id for a
// folder, DK with the parent's id for a placeholder.
QStringList ChildTexts(const QTreeWidgetItem* node) {
  QStringList t;
  for (int i = 0; i < node->childCount(); ++i) t.append(folders::NodeKey(node->child(i)));
  return t;
}

TEST(DestinationDialog, CannotBeMadeSmallerThan390By280) {
  frmDestination d;
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  d.resize(100, 100);
  // The minimum counts for the window with its frame, hence frameGeometry here; the larger size
  // below is taken as given.
  EXPECT_EQ(d.frameGeometry().size(), QSize(390, 280));
  d.resize(500, 400);
  EXPECT_EQ(d.size(), QSize(500, 400));
  EXPECT_TRUE(SubClass::IsSubclassed(&d));
  EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(d.windowFlags() & Qt::WindowSystemMenuHint);
}

TEST(DestinationDialog, LayoutKeepsTheButtonsOnOneLineAtTheBottom) {
  // The constructor's rectangles at 15 twips per pixel; OK's left edge, for one, is 3600 / 15 =
  // 240.
  const folders::DestinationGeometry design{QRect(8, 16, 289, 33),   QRect(8, 56, 377, 201),
                                            QRect(8, 272, 97, 25),   QRect(112, 272, 113, 25),
                                            QRect(240, 272, 73, 25), QRect(320, 272, 65, 25)};
  struct Case {
    QSize inner;
    int c;
  };
  for (const Case& cs : {Case{QSize(390, 280), 1}, Case{QSize(800, 600), 1}, Case{QSize(600, 500), 2}}) {
    // The margin grows with c: 7 for 1, 14 for 2. For 390 by 280 and c = 1 the tree is 390 - 14 =
    // 376 wide, and Cancel ends at 390 - 7 - 1 = 382 across and 280 - 7 - 1 = 272 down.
    const int k = 7 * cs.c;
    const auto g = folders::LayoutDestination(cs.inner, design, cs.c);
    EXPECT_EQ(g.tvDest.left(), k);
    EXPECT_EQ(g.tvDest.width(), cs.inner.width() - 2 * k);
    EXPECT_EQ(g.cmdCreateFolder.left(), g.cmdSearchFolder.left() + g.cmdSearchFolder.width() + k);
    EXPECT_EQ(g.cmdCancel.left() + g.cmdCancel.width(), cs.inner.width() - k - cs.c);
    EXPECT_EQ(g.cmdCancel.left() - (g.cmdOk.left() + g.cmdOk.width()), 6 * cs.c);
    EXPECT_EQ(g.cmdCancel.top() + g.cmdCancel.height(), cs.inner.height() - k - cs.c);
    for (const QRect& r : {g.cmdOk, g.cmdSearchFolder, g.cmdCreateFolder})
      EXPECT_EQ(r.top(), g.cmdCancel.top());
    // QRect's bottom() is top + height - 1, so 1 is added to get the edge below the tree.
    EXPECT_EQ(g.tvDest.bottom() + 1, g.cmdCancel.top() - 2 * k);
    EXPECT_EQ(g.tvDest.top(), design.tvDest.top());
  }
}

TEST(DestinationDialog, SearchDialogPlacementIsClampedToTheScreen) {
  const QSize screen(1024, 768), dialog(405, 97);
  struct Case {
    QRect chooser;
    QPoint place;
  };
  // The free place is the chooser's left plus half its width, 300 + 195 = 495, and its top less
  // half the dialog's height, 97 / 2 = 48, less 3. The second chooser would give -305 and -41,
  // both raised to 0; the third gives 1095 and 1949, cut to the screen's 1024 and 768.
  const Case cases[] = {
      {QRect(300, 300, 390, 308), QPoint(495, 300 - 48 - 3)},
      {QRect(-500, 10, 390, 308), QPoint(0, 0)},
      {QRect(900, 2000, 390, 308), QPoint(1024, 768)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(folders::SearchDialogPlace(c.chooser, dialog, screen, 15.0), c.place);
}

TEST(DestinationDialog, TreeLoadsBranchByBranchAndShowsThePath) {
  Archive ar;
  Record r;
  frmDestination d(Hooks(&ar.db, r));
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  QTreeWidgetItem* root = folders::GetDestNode(d.tvDest, 0);
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->isExpanded());
  EXPECT_EQ(root->text(0), "main.dat");
  EXPECT_EQ(ChildTexts(root), (QStringList{QString("FK%1").arg(ar.a), QString("FK%1").arg(ar.d)}));
  EXPECT_EQ(d.lblInfo->text(), "\\");  // nothing selected

  // A's branch holds a placeholder until the user expands it.
  QTreeWidgetItem* a = folders::GetDestNode(d.tvDest, ar.a);
  EXPECT_EQ(ChildTexts(a), QStringList{QString("DK%1").arg(ar.a)});
  a->setExpanded(true);  // not by the user: nothing loads
  EXPECT_EQ(ChildTexts(a), QStringList{QString("DK%1").arg(ar.a)});
  a->setExpanded(false);
  // visualItemRect gives a usable rectangle only for a node in view, and the click below is aimed
  // at its centre.
  d.tvDest->scrollToItem(a);
  const QRect rect = d.tvDest->visualItemRect(a);
  QTest::mouseClick(d.tvDest->viewport(), Qt::LeftButton, {}, rect.center());
  EXPECT_EQ(d.lblInfo->text(), "\\A");
  EXPECT_EQ(ChildTexts(a), QStringList{QString("FK%1").arg(ar.b)});
  QTreeWidgetItem* b = folders::GetDestNode(d.tvDest, ar.b);
  EXPECT_EQ(ChildTexts(b), QStringList{QString("DK%1").arg(ar.b)});
  // Selecting from code updates the path through currentItemChanged but loads nothing, so B keeps
  // its placeholder until the key press below.
  d.tvDest->setCurrentItem(b);
  EXPECT_EQ(d.lblInfo->text(), "\\A\\B");
  // Expanding by keyboard loads the branch too.
  d.tvDest->setFocus();
  // Right opens the closed current node. keyClick sends a press and then a release, so the flag is
  // on while the node expands.
  QTest::keyClick(d.tvDest, Qt::Key_Right);
  EXPECT_TRUE(b->isExpanded());
  EXPECT_EQ(ChildTexts(b), QStringList{QString("FK%1").arg(ar.c)});
  EXPECT_EQ(d.SelectedFolderId(), ar.b);
  d.tvDest->setCurrentItem(root);
  EXPECT_EQ(d.lblInfo->text(), "\\");
  EXPECT_EQ(d.SelectedFolderId(), 0);
}

TEST(DestinationDialog, OkRunsTheChosenOperation) {
  Archive ar;
  // 3 stands for any value other than move and merge.
  for (int fn : {1, 2, 3}) {
    Record r;
    QPointer<frmDestination> d = new frmDestination(Hooks(&ar.db, r));
    d->m_nFunctionToCall = fn;
    d->show();
    d->cmdOk->click();
    EXPECT_TRUE(d->m_bOk);
    EXPECT_EQ(r.moves, fn == 1 ? 1 : 0);
    EXPECT_EQ(r.merges, fn == 2 ? 1 : 0);
    EXPECT_TRUE(d->isHidden());
    // deleteLater takes effect only when its posted event is delivered, so that is done by hand
    // before looking at the pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(d.isNull(), fn == 3) << fn;  // the operations unload it themselves
    // After 1 and 2 the window is still there, as these hooks only count; after 3 the pointer is
    // null and the delete does nothing.
    delete d.data();
  }
}

TEST(DestinationDialog, AFailingOkFreesTheMainWindow) {
  Archive ar;
  Record r;
  DestinationHooks h = Hooks(&ar.db, r);
  // The throw is caught in cmdOk_Click, so click() returns normally; what remains to check is that
  // m_bOk is taken back and that the main window is freed with false, true.
  h.moveToFolder = [] { throw std::runtime_error("disk gone"); };
  frmDestination d(h);
  d.show();
  d.cmdOk->click();
  EXPECT_FALSE(d.m_bOk);
  EXPECT_EQ(r.occupied, (QList<QPair<bool, bool>>{{false, true}}));
}

// Escape, wherever the focus is in the chooser, is its Cancel button.
TEST(DestinationDialog, CancelAndEscapeFreeTheMainWindowAndUnload) {
  enum class Way { CancelButton, EscapeOnTree, EscapeOnOk, EscapeOnChooser };
  for (Way way : {Way::CancelButton, Way::EscapeOnTree, Way::EscapeOnOk, Way::EscapeOnChooser}) {
    SCOPED_TRACE(int(way));
    for (int fn : {1, 2}) {
      Archive ar;
      Record r;
      QPointer<frmDestination> d = new frmDestination(Hooks(&ar.db, r));
      d->m_nFunctionToCall = fn;
      d->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(d.data()));
      // With a folder chosen, the zero moves and merges below come from cancelling and not from a
      // missing choice.
      d->tvDest->setCurrentItem(folders::GetDestNode(d->tvDest, ar.a));
      switch (way) {
        case Way::CancelButton:
          d->cmdCancel->click();
          break;
        case Way::EscapeOnTree:
          QTest::keyClick(d->tvDest, Qt::Key_Escape);
          break;
        case Way::EscapeOnOk:
          QTest::keyClick(d->cmdOk, Qt::Key_Escape);
          break;
        case Way::EscapeOnChooser:
          QTest::keyClick(d.data(), Qt::Key_Escape);
          break;
      }
      // Unload only posts the deletion, so the window must still exist here and be gone once the
      // event is sent below.
      ASSERT_FALSE(d.isNull());
      EXPECT_FALSE(d->m_bOk);
      EXPECT_TRUE(d->isHidden());
      EXPECT_EQ(r.moves + r.merges, 0);
      // Exactly one entry: Cancel frees the main window and the Unload that follows must not do it
      // again.
      EXPECT_EQ(r.occupied, (QList<QPair<bool, bool>>{{false, true}}));
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_TRUE(d.isNull());
      delete d.data();
    }
  }
}

TEST(DestinationDialog, CreateFolderListsItUnderTheChosenNode) {
  Archive ar;
  Record r;
  frmDestination d(Hooks(&ar.db, r));
  d.show();
  ASSERT_TRUE(d.ShowFolder(ar.a));
  // Set up before the click, because click() returns only after the modal dialog has ended.
  NewFolderAnswer answer(NewFolderAnswer::Type("Aa new", "notes"));
  d.cmdCreateFolder->click();
  ASSERT_TRUE(answer.seen());
  dao::Recordset rs = ar.db.openRecordset("SELECT ID, Notes FROM Folders WHERE Name = 'Aa new' AND Parent = ?1", {ar.a});
  ASSERT_FALSE(rs.eof());
  const std::int32_t id = rs.value("ID").toInt();
  EXPECT_EQ(rs.value("Notes").toString(), "notes");
  QTreeWidgetItem* a = folders::GetDestNode(d.tvDest, ar.a);
  EXPECT_TRUE(a->isExpanded());
  // "Aa new" comes before B although it was made later, so the children are in name order.
  EXPECT_EQ(ChildTexts(a), (QStringList{QString("FK%1").arg(id), QString("FK%1").arg(ar.b)}));
  EXPECT_EQ(d.SelectedFolderId(), ar.a);  // the selection stays on the parent
  ASSERT_EQ(r.mirrored.size(), 1);
  // The last value is false because A was selected but not expanded when the folder was made; it
  // is open only afterwards.
  EXPECT_EQ(r.mirrored[0], (QList<QVariant>{ar.a, id, "Aa new", false}));
}

TEST(DestinationDialog, AFolderThatCannotBeStoredGetsNoNode) {
  // Read-only, so the tree can still be loaded and D shown, while storing the new row fails.
  Archive ar(true);
  Record r;
  frmDestination d(Hooks(&ar.db, r));
  d.show();
  ASSERT_TRUE(d.ShowFolder(ar.d));
  MessageBoxAnswerer boxes;
  NewFolderAnswer answer(NewFolderAnswer::Type("Never"));
  d.cmdCreateFolder->click();
  ASSERT_TRUE(answer.seen());
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text, "An error occurred while creating the folder.");
  // D has no folders below it and so no placeholder either; any child here would be a node for the
  // folder that was not stored.
  EXPECT_EQ(folders::GetDestNode(d.tvDest, ar.d)->childCount(), 0);
  EXPECT_TRUE(r.mirrored.isEmpty());
}

}  // namespace
