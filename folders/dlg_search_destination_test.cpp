/*
 * Drives the search dialog as a user would, by keys and clicks, on a real destination chooser over
 * a scratch archive. The Chooser fixture opens both windows, and its next() turns one click on
 * Next into a folder id or a marker value. Tests that need folders add them between constructing
 * the fixture and calling open().
 */
#include "folders/dlg_search_destination.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "folders/dest_tree.h"
#include "folders/folders_test_util.h"
#include "folders/frm_destination.h"
#include "testsupport/message_box_answerer.h"

namespace {

using folderstest::AddFolder;
using testsupport::MessageBoxAnswerer;

// Kept apart from kNothingSelected, so that a finished search and a hit that selected nothing give
// different results.
constexpr std::int32_t kEnd = -2;
constexpr std::int32_t kNothingSelected = -1;

struct Chooser {
  Chooser() : db(folderstest::OpenArchive(folderstest::MakeArchivePath())) {}
  void open() {
    DestinationHooks h;
    // The hook captures this, so a Chooser must stay where it was built and must not be copied or
    // moved.
    h.mainDatabase = [this] { return &db; };
    d = std::make_unique<frmDestination>(h);
    d->show();
    d->cmdSearchFolder->click();
    // Fetched after the click, because the click is what brings the search dialog up.
    search = d->SearchDialog();
  }
  // Types the text and clicks Next; the selected folder, or kEnd after the
  // box that ends the search.
  std::int32_t next(const QString& text) {
    // An equal text is not typed again: clearing and retyping would fire textChanged and start the
    // search over instead of continuing it.
    if (search->txtSearchFor->text() != text) {
      search->txtSearchFor->clear();
      QTest::keyClicks(search->txtSearchFor, text);
    }
    return next();
  }
  std::int32_t next() {
    // One answerer per click, so a box from an earlier click is not counted for this one.
    MessageBoxAnswerer boxes;
    // Return reaches Next because that is the dialog's default button.
    QTest::keyClick(search->txtSearchFor, Qt::Key_Return);
    if (!boxes.boxes().isEmpty()) {
      EXPECT_EQ(boxes.boxes()[0].title, "Search...");
      EXPECT_EQ(boxes.boxes()[0].icon, QMessageBox::Information);
      return kEnd;
    }
    return d->SelectedFolderId();
  }
  // Declared before d and therefore destroyed after it, so the chooser never outlives the database
  // its hook points to.
  dao::Database db;
  std::unique_ptr<frmDestination> d;
  // Turns null once the dialog has deleted itself, which the cancel test checks.
  QPointer<dlgSearchDestination> search;
};

TEST(DestinationSearch, OneHitPerClickInUnloadedBranchesThenStartsOver) {
  Chooser c;
  const std::int32_t tax = AddFolder(c.db, "Tax");
  const std::int32_t y = AddFolder(c.db, "2004", tax);
  // Matches "tax" in another case and lies two levels below Tax, under "2004", which does not
  // match and must be stepped over.
  const std::int32_t deep = AddFolder(c.db, "old TAX papers", y);
  AddFolder(c.db, "Other");
  c.open();
  ASSERT_TRUE(c.search);
  EXPECT_TRUE(c.search->isVisible());
  EXPECT_EQ(c.search->windowTitle(), "Search Destination Folder...");
  EXPECT_EQ(c.next("tax"), tax);
  EXPECT_EQ(c.d->lblInfo->text(), "\\Tax");
  EXPECT_EQ(c.next(), deep);  // its branch was never expanded
  EXPECT_EQ(c.d->lblInfo->text(), "\\Tax\\2004\\old TAX papers");
  // Showing the deep hit has to open its parent on the way.
  EXPECT_TRUE(folders::GetDestNode(c.d->tvDest, y)->isExpanded());
  EXPECT_EQ(c.next(), kEnd);
  EXPECT_TRUE(c.search->NewSearch());
  EXPECT_EQ(c.next(), tax);  // from the first hit again
  // A new text starts over at its own first hit.
  EXPECT_EQ(c.next("200"), y);
}

TEST(DestinationSearch, TextIsMatchedLiterallyAndDeletedHitsAreSkipped) {
  Chooser c;
  // Quotes, "%", "[a]" and "*?" have a meaning in SQL text or in wildcard patterns; here they must
  // match only themselves.
  const std::int32_t quoted = AddFolder(c.db, "say \"hi\"");
  const std::int32_t wild = AddFolder(c.db, "50% [a]*?");
  const std::int32_t gone = AddFolder(c.db, "gone 50%");
  // A folder with an empty name; it must not turn up even in the search for empty text at the end.
  AddFolder(c.db, "");
  c.open();
  EXPECT_EQ(c.next("\"hi\""), quoted);
  EXPECT_EQ(c.next(), kEnd);
  EXPECT_EQ(c.next("[a]*?"), wild);
  EXPECT_EQ(c.next(), kEnd);
  EXPECT_EQ(c.next("50%"), wild);
  // Deleted after the search has started and before its turn: "gone 50%" would be the next hit for
  // "50%", so the click must pass over it and end.
  c.db.execute("DELETE FROM Folders WHERE ID = ?1", {gone});
  EXPECT_EQ(c.next(), kEnd);
  // Empty text: every folder with a name.
  c.search->txtSearchFor->setText("x");
  EXPECT_EQ(c.next(""), quoted);
  EXPECT_EQ(c.next(), wild);
  EXPECT_EQ(c.next(), kEnd);
}

TEST(DestinationSearch, DamagedChainsAndRootLikeNamesAreHandled) {
  Chooser c;
  const std::int32_t x = AddFolder(c.db, "loop x");
  const std::int32_t y = AddFolder(c.db, "loop y", x);
  folderstest::SetParent(c.db, x, y);  // x and y each other's parent
  const std::int32_t named = AddFolder(c.db, "main.dat");  // the archive's own name
  c.open();
  // The looping folders cannot be shown; they select nothing and end nothing.
  EXPECT_EQ(c.next("loop"), kNothingSelected);
  // Each of the two looping folders uses up one click, so the end comes on the third.
  EXPECT_EQ(c.next(), kNothingSelected);
  EXPECT_EQ(c.next(), kEnd);
  // A folder named like the archive file must be found and shown as an ordinary folder below the
  // root.
  EXPECT_EQ(c.next("main"), named);
  EXPECT_EQ(c.d->lblInfo->text(), "\\main.dat");
}

TEST(DestinationSearch, CancelBringsTheChooserBackAndUnloads) {
  Chooser c;
  c.open();
  QTest::keyClick(c.search->txtSearchFor, Qt::Key_Escape);
  EXPECT_TRUE(c.search->isHidden());
  EXPECT_TRUE(c.d->isVisible());
  // deleteLater() only posts an event, and no event loop runs here, so the deletion is carried out
  // by hand before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(c.search.isNull());
  // The chooser loads a fresh one when asked again.
  c.d->cmdSearchFolder->click();
  // Asked from the chooser again, since c.search still refers to the deleted dialog.
  ASSERT_TRUE(c.d->SearchDialog());
  EXPECT_TRUE(c.d->SearchDialog()->isVisible());
  EXPECT_TRUE(c.d->SearchDialog()->txtSearchFor->text().isEmpty());
}

}  // namespace
