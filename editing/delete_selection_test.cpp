/*
 * Runs the delete command over a real archive set up for each test, with its message boxes
 * answered from a prepared list and its window replaced by hooks into the fixture. A test files
 * documents, sets the focus and what is selected there, and runs the command. It then compares the
 * boxes shown, the calls the hooks noted and the rows and pictures left in the databases. The
 * answerer has to exist before the command runs, since the boxes come up during that call. Deletes
 * that must fail share one helper, so list, tree and viewport are held to the same checks.
 */
#include "editing/delete_selection.h"

#include <gtest/gtest.h>

#include <QFile>

#include "database/dao_session.h"
#include "editing/delete_test_archive.h"
#include "editing/raw_sql_for_tests.h"
#include "folders/item_keys.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/test_log.h"
#include "testsupport/message_box_answerer.h"

namespace {

using editing::DeleteCommandHooks;
using editing::DeleteCommands;
using editing::DeleteFocus;
using editing::DeleteListItem;
using testsupport::MessageBoxAnswerer;

// The command over a real archive, its window neighbours recorded.
class DeleteCommand : public deletetest::DeleteArchiveTest {
 protected:
  // The lambdas read the fixture's fields when they are called, so a test may change page_ or
  // selected_ after the command was built and the next delete sees it. Only the focus is fixed
  // here, copied into its lambda. The hooks point into the fixture and must not outlive it.
  DeleteCommandHooks hooks(DeleteFocus focus) {
    DeleteCommandHooks h;
    h.listHasFocus = &listFocus_;
    h.treeHasFocus = &treeFocus_;
    h.activeControl = [focus] { return focus; };
    // Keeps just the latest state: a test that finds busy_ false afterwards knows the command did
    // not leave the window occupied.
    h.setOccupied = [this](bool busy, bool) { busy_ = busy; };
    h.multiPageView = [this] { return multiPage_; };
    h.treeSelectedKey = [this] { return treeKey_; };
    h.treeSelectedText = [this] { return treeText_; };
    h.removeTreeNode = [this](std::int32_t id) {
      calls_ << QStringLiteral("node %1").arg(id);
      return 0;
    };
    h.openFolder = [this](std::int32_t id) { calls_ << QStringLiteral("open %1").arg(id); };
    h.selectedItems = [this] { return selected_; };
    h.removeListItem = [this](const QString& key) { calls_ << "remove " + key; };
    h.currentPage = [this] { return page_; };
    // Noted as key, id and page in one string, so a single contains() checks all three: "page MK12
    // 12 1" for document 12 and page 1.
    h.pageRemoved = [this](const QString& key, std::int32_t id, std::int32_t page) {
      calls_ << QStringLiteral("page %1 %2 %3").arg(key).arg(id).arg(page);
    };
    h.closing = [this] { calls_ << "closing"; };
    return h;
  }
  static DeleteListItem item(qint32 id, const QString& prefix = folders::kPicturePrefix) {
    return {folders::ItemKey(prefix, id), id};
  }
  // A delete that cannot go through, from where the user gave it: what the
  // command answers and what its second box (after the question) says.
  struct FailedDelete {
    const char* what;
    DeleteFocus focus;
    QList<DeleteListItem> selected;
    QString treeKey;
    // Not a plain success flag: in the cases below a failed delete answers false from the list,
    // but true from the tree and the viewport.
    bool result;
    // Only the beginning of the text is compared, so a case may leave out what follows.
    QString told;
    QString title;  // "" when any
  };
  // Runs each delete, answering Yes, and checks that it said so and took no
  // item off the list or the strip.
  void expectEachFails(const QList<FailedDelete>& cases) {
    for (const FailedDelete& c : cases) {
      SCOPED_TRACE(c.what);
      // The calls of the case before must not count against this one, and the selection has to
      // stand before the command asks for it.
      calls_.clear();
      selected_ = c.selected;
      treeKey_ = c.treeKey;
      treeText_ = "Folder";
      // The viewport case is about a single page, so it alone shows a multipage view. Page 2 is a
      // follow-up page there, and with subs {1, 2} its picture lies in sub database 2, the one the
      // callers make fail.
      multiPage_ = c.focus == DeleteFocus::Viewport;
      page_ = 2;
      DeleteCommands command(hooks(c.focus));
      MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
      EXPECT_EQ(command.DeleteSelection(), c.result);
      // A failed ASSERT leaves this helper only: the remaining cases are skipped, but the calling
      // test goes on with its own row checks.
      ASSERT_EQ(answerer.boxes().size(), 2);
      EXPECT_TRUE(answerer.boxes()[1].text.startsWith(c.told)) << answerer.boxes()[1].text.toStdString();
      if (!c.title.isEmpty()) {
        EXPECT_EQ(answerer.boxes()[1].title, c.title);
      }
      // Other calls, such as "closing", are allowed after a failure; what may not happen is that
      // the window drops something the archive still holds.
      for (const QString& call : calls_) {
        EXPECT_FALSE(call.startsWith("remove") || call.startsWith("page")) << call.toStdString();
      }
      EXPECT_FALSE(busy_);
    }
  }
  bool listFocus_ = false, treeFocus_ = false, busy_ = false, multiPage_ = false;
  QString treeKey_, treeText_;
  QList<DeleteListItem> selected_;
  std::int32_t page_ = 1;
  QStringList calls_;
};

// Three documents are selected but only two boxes appear: Yes removes the first, Cancel at the
// second keeps it, and the third is never asked about. What was deleted before the Cancel stays
// deleted.
TEST_F(DeleteCommand, ListQuestionsGoBottomFirstAndCancelEndsTheWalk) {
  const qint32 top = addDocument("Top", 0, 1)[0];
  const qint32 middle = addDocument("Middle", 0, 1)[0];
  // The quotes and the %s must reach the question unchanged, so the name may not be taken for a
  // format. The four pages alternate between both sub databases.
  const qint32 bottom = addDocument("Bottom 'x' %s", 0, 4, {1, 2})[0];
  selected_ = {item(bottom, folders::kMultipagePrefix), item(middle), item(top)};
  DeleteCommands command(hooks(DeleteFocus::List));
  MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Cancel});
  EXPECT_FALSE(command.DeleteSelection());
  ASSERT_EQ(answerer.boxes().size(), 2);
  EXPECT_EQ(answerer.boxes()[0].text, "Are you sure you want to delete the document 'Bottom 'x' %s'?");
  EXPECT_EQ(answerer.boxes()[0].title, "Delete?");
  EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Question);
  EXPECT_FALSE(hasRow(bottom));
  EXPECT_TRUE(hasRow(middle));
  EXPECT_TRUE(hasRow(top));
  EXPECT_TRUE(calls_.contains("remove MK" + QString::number(bottom)));
  // The closing steps run after a Cancel too, as the last call, and the focus flag, false at the
  // start, is set by the command.
  EXPECT_EQ(calls_.last(), "closing");
  EXPECT_FALSE(busy_);
  EXPECT_TRUE(listFocus_);
}

// The root answers true without a box. The inner block ends the first answerer before the second
// one is made.
TEST_F(DeleteCommand, TreeRootAsksNothingAndAFolderGoesWithItsNode) {
  const qint32 parent = addFolder("Parent");
  const qint32 folder = addFolder("Folder", parent);
  const qint32 inside = addDocument("Inside", folder, 2)[0];
  {
    treeKey_ = folders::kRootKey;
    DeleteCommands command(hooks(DeleteFocus::Tree));
    MessageBoxAnswerer answerer({QMessageBox::Yes});
    EXPECT_TRUE(command.DeleteSelection());
    EXPECT_TRUE(answerer.boxes().isEmpty());
  }
  treeKey_ = folders::ItemKey(folders::kFolderPrefix, folder);
  treeText_ = "Folder";
  DeleteCommands command(hooks(DeleteFocus::Tree));
  MessageBoxAnswerer answerer({QMessageBox::Yes});
  EXPECT_TRUE(command.DeleteSelection());
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].text, "Are you sure you want to delete the folder 'Folder' and all of its contents?");
  EXPECT_FALSE(hasRow(folder));
  EXPECT_FALSE(hasRow(inside));
  // Only the chosen subtree goes: the folder above it must survive.
  EXPECT_TRUE(hasRow(parent));
  EXPECT_TRUE(calls_.contains(QStringLiteral("node %1").arg(folder)));
  EXPECT_EQ(command.Progress(), nullptr);  // unloaded by the closing steps
}

TEST_F(DeleteCommand, AFolderThatKeepsSomethingWarnsAndStays) {
  const qint32 folder = addFolder("Folder");
  // The row names sub database 9, while the fixture makes only 1 and 2, so its picture cannot be
  // found and the folder cannot be emptied.
  const qint32 lost = addRow("Lost", folder, false, QVariant(), 9);
  selected_ = {item(folder, folders::kFolderPrefix)};
  DeleteCommands command(hooks(DeleteFocus::List));
  MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
  command.DeleteSelection();
  // More boxes may come between the question and the warning, so the warning is looked for in the
  // last one.
  ASSERT_GE(answerer.boxes().size(), 2);
  EXPECT_TRUE(answerer.boxes().last().text.startsWith("Not all the documents in folder 'Folder' could be deleted."));
  EXPECT_EQ(answerer.boxes().last().title, "Delete...");
  EXPECT_TRUE(hasRow(folder));
  EXPECT_TRUE(hasRow(lost));
}

TEST_F(DeleteCommand, ThePageOnShow) {
  const QList<qint32> ids = addDocument("Two", 0, 2);
  selected_ = {item(ids[0], folders::kMultipagePrefix)};
  multiPage_ = true;
  page_ = 2;
  // One command serves all three deletes; it asks the hooks again each time, which is why setting
  // page_ to 5 further down is enough.
  DeleteCommands command(hooks(DeleteFocus::Viewport));
  {
    MessageBoxAnswerer answerer({QMessageBox::No});
    // Declining also answers true: No is not a failure.
    EXPECT_TRUE(command.DeleteSelection());
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].text, "Are you sure you want to delete this page from 'Two'?");
    EXPECT_TRUE(hasRow(ids[1]));
  }
  {
    MessageBoxAnswerer answerer({QMessageBox::Yes});
    EXPECT_TRUE(command.DeleteSelection());
    EXPECT_FALSE(hasRow(ids[1]));
    // Both %1 take the head's id. Page 2 of two was removed, and the hook is told page 1, the one
    // that is left.
    EXPECT_TRUE(calls_.contains(QStringLiteral("page MK%1 %1 1").arg(ids[0])));
  }
  // A page no row carries: the failure box (one answerer at a time: two
  // would race for the boxes).
  page_ = 5;
  MessageBoxAnswerer failure({QMessageBox::Yes, QMessageBox::Ok});
  // Called directly, the page delete does report its failure as false, whereas DeleteSelection
  // answers true for a failed page.
  EXPECT_FALSE(command.DeleteCurrentPage());
  ASSERT_FALSE(failure.boxes().isEmpty());
  EXPECT_EQ(failure.boxes().last().text, "This page could not be deleted!");
}

// A sub database on read-only media: the documents' rows go, their pictures
// stay where they are; pictures in a writable sub database go as ever. No
// warning, from the list or in a folder.
TEST_F(DeleteCommand, PicturesOnReadOnlyMediaStayAndTheirDocumentsGo) {
  TestLog log;
  // Three pages over {1, 2} put pages 1 and 3 in sub database 1 and page 2 in sub database 2, so
  // one document has pictures on both sides of the read-only line.
  const QList<qint32> listed = addDocument("Listed", 0, 3, {1, 2});
  const qint32 folder = addFolder("Folder");
  const QList<qint32> filed = addDocument("Filed", folder, 2, {1, 2});
  const qint32 single = addDocument("Single", folder, 1)[0];
  // The mode bits the layer reads: sub database 1 is opened read-only.
  DAOImpl::DBClosePicbase();
  const QFile::Permissions writable = QFile::permissions(subPath(1));
  ASSERT_TRUE(QFile::setPermissions(subPath(1), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

  selected_ = {item(listed[0], folders::kMultipagePrefix), item(folder, folders::kFolderPrefix)};
  DeleteCommands command(hooks(DeleteFocus::List));
  MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Yes});
  // The answer is kept and checked later, so that the file is writable again before any check
  // runs.
  const bool result = command.DeleteSelection();
  DAOImpl::DBClosePicbase();
  QFile::setPermissions(subPath(1), writable);

  EXPECT_TRUE(result);
  QStringList texts;
  for (const auto& box : answerer.boxes()) texts << box.text;
  // The whole list is compared: one warning box more would make it longer and fail the test.
  EXPECT_EQ(texts, (QStringList{"Are you sure you want to delete the document 'Listed'?",
                                "Are you sure you want to delete the folder 'Folder' and all of its contents?"}));
  for (qint32 id : listed + filed + QList<qint32>{single, folder}) EXPECT_FALSE(hasRow(id)) << id;
  EXPECT_TRUE(calls_.contains("remove MK" + QString::number(listed[0])));
  EXPECT_TRUE(calls_.contains("remove FK" + QString::number(folder)));
  // Pages 1 and 3 lie in the read-only sub database, page 2 in the other.
  for (qint32 id : {listed[0], listed[2], filed[0], single}) {
    EXPECT_EQ(pictureIn(1, id).toByteArray(), pictureOf(id)) << id;
    EXPECT_TRUE(log.text().contains(QStringLiteral("The picture of [%1] stays in the read-only sub database").arg(id)))
        << id;
  }
  for (qint32 id : {listed[1], filed[1]}) EXPECT_EQ(pictureIn(2, id).toString(), "<no row>") << id;
}

// A picture that cannot be deleted (a full disk): the document stays whole
// with its list item, and the window says the delete failed, from the list,
// the tree and the page on show alike.
TEST_F(DeleteCommand, APictureThatCannotGoKeepsTheDocumentAndSaysSo) {
  // Its only picture lies in sub database 2, where deletes are about to be refused.
  const qint32 listed = addDocument("Listed", 0, 1, {2})[0];
  const qint32 folder = addFolder("Folder");
  const QList<qint32> filed = addDocument("Filed", folder, 2, {1, 2});
  const QList<qint32> paged = addDocument("Paged", 0, 3, {1, 2});
  refusePictureDeletes(2);
  expectEachFails({
      {"the list", DeleteFocus::List, {item(listed)}, {}, false,
       "An error occurred while deleting the document.\r\n\r\nNot enough space on disk.\r\n\r\nCode: 3026",
       "Delete..."},
      {"the tree", DeleteFocus::Tree, {}, folders::ItemKey(folders::kFolderPrefix, folder), true,
       "Not all the documents in folder 'Folder' could be deleted.", "Delete..."},
      {"the page on show", DeleteFocus::Viewport, {item(paged[0], folders::kMultipagePrefix)}, {}, true,
       "This page could not be deleted!", ""},
  });
  for (qint32 id : QList<qint32>{listed, folder} + filed + paged) EXPECT_TRUE(hasRow(id)) << id;
  // The pages still count 1, 2, 3: a page that could not go must not make the others move up.
  for (int k = 0; k < paged.size(); ++k) EXPECT_EQ(pageOf(paged[k]), k + 1);
  EXPECT_EQ(pictureIn(2, listed).toByteArray(), pictureOf(listed));
  // This picture lies in sub database 1, where deletes still work. It has to be there all the
  // same, because the document's other page could not go.
  EXPECT_EQ(pictureIn(1, filed[0]).toByteArray(), pictureOf(filed[0]));
  EXPECT_EQ(pictureIn(2, paged[1]).toByteArray(), pictureOf(paged[1]));
}

// A sub database another process holds (an exclusive transaction): the
// documents with pictures in it stay whole, and the window says the delete
// failed as it does on a full disk, naming the lock for a document.
TEST_F(DeleteCommand, ASubDatabaseAnotherProcessHoldsKeepsTheDocumentAndSaysSo) {
  const qint32 listed = addDocument("Listed", 0, 1, {2})[0];
  const qint32 folder = addFolder("Folder");
  const QList<qint32> filed = addDocument("Filed", folder, 2, {1, 2});
  const QList<qint32> paged = addDocument("Paged", 0, 3, {1, 2});
  // Closed first, so that the delete has to open sub database 2 while it is held.
  DAOImpl::DBClosePicbase();
  editingtest::HeldFile hold(subPath(2));
  ASSERT_TRUE(hold.held());
  expectEachFails({
      {"the list", DeleteFocus::List, {item(listed)}, {}, false,
       "An error occurred while deleting the document.\r\n\r\nCould not update; currently locked.\r\n\r\n"
       "Code: 3218", ""},
      {"the tree", DeleteFocus::Tree, {}, folders::ItemKey(folders::kFolderPrefix, folder), true,
       "Not all the documents in folder 'Folder' could be deleted.", ""},
      {"the page on show", DeleteFocus::Viewport, {item(paged[0], folders::kMultipagePrefix)}, {}, true,
       "This page could not be deleted!", ""},
  });
  // The hold lasts until the test ends, so these checks read only the main database and no
  // pictures.
  for (qint32 id : QList<qint32>{listed, folder} + filed + paged) EXPECT_TRUE(hasRow(id)) << id;
  for (int k = 0; k < paged.size(); ++k) EXPECT_EQ(pageOf(paged[k]), k + 1);
}

TEST_F(DeleteCommand, RefusedDoesNothing) {
  const qint32 doc = addDocument("Doc", 0, 1)[0];
  selected_ = {item(doc)};
  DeleteCommandHooks h = hooks(DeleteFocus::List);
  h.refused = [] { return true; };
  DeleteCommands command(h);
  MessageBoxAnswerer answerer({QMessageBox::Yes});
  EXPECT_TRUE(command.DeleteSelection());
  EXPECT_TRUE(answerer.boxes().isEmpty());
  EXPECT_TRUE(hasRow(doc));
  // Not even "closing" is noted: a refused command stops before its closing steps, unlike a
  // cancelled one.
  EXPECT_TRUE(calls_.isEmpty());
}

}  // namespace
