// Copy as a new document on a real archive, with real images stored in
// real sub databases.

#include "editing/copy_new_document.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <sqlite3.h>

#include "database/dao_session.h"
#include "database/main_store.h"
#include "database/store_transaction.h"
#include "database/test_archive.h"
#include "editing/copy_naming.h"
#include "editing/raw_sql_for_tests.h"
#include "foundations/custom_date.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/test_colour_log.h"
#include "platform/imaging/imaging_control.h"
#include "testsupport/message_box_answerer.h"

namespace editing {
namespace {

using testsupport::MessageBoxAnswerer;

// The red line of a failed copy, whatever its reason.
bool ReportsCopyError(const ColourLog& log) {
  for (const auto& [text, colour] : log.lines())
    if (colour == LOG_ERROR && text.startsWith("An error occured copying the selection: ")) return true;
  return false;
}

TEST(CopyNaming, Names) {
  const QString long45(45, QLatin1Char('x'));
  EXPECT_EQ(WholeCopyName("Invoice 12"), "Copy of Invoice 12");
  EXPECT_EQ(WholeCopyName(long45), ("Copy of " + long45).left(50));
  EXPECT_EQ(PageCopyName("Contract", 3), "Copy of Contract - 03");
  EXPECT_EQ(PageCopyName("Contract", 112), "Copy of Contract - 112");
  EXPECT_EQ(RegionCopyBase("Invoice 12"), "Invoice 12 - selection");
  EXPECT_EQ(RegionCopyBase("Invoice 12 - selection 003"), "Invoice 12 - selection 003 -");
  EXPECT_EQ(RegionCopyBase("Invoice 12 - SELECTION"), "Invoice 12 - SELECTION - selection");
  EXPECT_EQ(RegionCopyName("Invoice 12 - selection", 2), "Invoice 12 - selection 003");
  EXPECT_EQ(RegionCopyName("Invoice 12 - selection", 0), "Invoice 12 - selection 001");
  EXPECT_EQ(RegionCopyName("b", 1233), "b 1234");
  const QString longBase = QString(60, QLatin1Char('y')) + " - selection";
  const QString name = RegionCopyName(longBase, 6);
  EXPECT_EQ(name.size(), 50);
  EXPECT_TRUE(name.endsWith("selection 007"));
}

class CopyTest : public storetest::ArchiveTest {
 protected:
  void SetUp() override {
    storetest::ArchiveTest::SetUp();
    openArchive();
    database::MainStoreNeighbours n;
    n.lMain = &lMain_;
    store_ = std::make_unique<database::MainStore>(n);
    folderId_ = addRow("Folder", 0, true);
  }
  CopyHooks hooks() {
    CopyHooks h;
    h.store = store_.get();
    h.lMain = &lMain_;
    h.lUndo = &lUndo_;
    h.selectedItem = [this] { return item_; };
    h.multiPageView = [this] { return multi_; };
    h.setAppropriateBitmap = [this] { return bitmapOk_; };
    h.currentPageId = [this] { return pageId_; };
    h.currentPageNumber = [this] { return pageNumber_; };
    h.viewerDocumentId = [this] { return shownId_; };
    h.currentFolder = [this] { return folder_id(); };
    h.activeIsDocumentList = [this] { return documentList_; };
    h.addDocumentListItem = [this](const CopiedListItem& i) { listed_.append(i); };
    h.clearUndo = [this] { ++undoCleared_; };
    h.setBusyPointer = [this](bool b) { pointer_.append(b); };
    return h;
  }
  std::int32_t folder_id() const { return atTop_ ? 0 : folderId_; }
  // A source document with every field filled, shown in lMain.
  std::int32_t addSource(const QString& name, const QVariant& template1 = QVariant()) {
    const std::int32_t id = addRow(name, folderId_, false, template1);
    g_dbMain.execute(
        "UPDATE Folders SET Word1 = 'w1', Word2 = 'w2', Word3 = 'w3', Word4 = 'w4', Word5 = 'w5', "
        "Postal = '1234 AB', Notes = 'a note', Content = 'recognised text', Template2 = '1,Letter', "
        "Date = '20040105' WHERE ID = ?1",
        {id});
    return id;
  }
  void show(std::int32_t id, int width = 200, int height = 100) {
    ASSERT_EQ(lMain_.ImgCreate(width, height, 24), 0);
    ASSERT_EQ(lMain_.ImgFill(qRgb(10, 200, 30)), 0);
    shownId_ = id;
  }
  QVariant field(std::int32_t id, const QString& name) {
    dao::Recordset rs = g_dbMain.openRecordset("SELECT * FROM Folders WHERE ID = ?1", {id});
    return rs.eof() ? QVariant() : rs.value(name);
  }
  qint64 folderRows() { return rowCount("SELECT * FROM Folders"); }
  // The stored picture of id decoded; a null size when there is none.
  QSize storedSize(std::int32_t id) {
    dao::Recordset rs = g_dbMain.openRecordset(
        "SELECT d.Database AS P FROM Folders f, Databases d WHERE f.ID = ?1 AND d.ID = f.DatabaseID",
        {id});
    if (rs.eof()) return QSize();
    const QVariant bytes = readPicture(rs.value("P").toString(), id);
    imaging::ImageHolder h;
    if (bytes.isNull() || h.ImgLoadMemory(bytes.toByteArray()) != 0) return QSize();
    return QSize(h.ImgWidth(), h.ImgHeight());
  }

  imaging::ImagingControl lMain_, lUndo_;
  std::unique_ptr<database::MainStore> store_;
  std::int32_t folderId_ = 0;
  std::optional<CopyListItem> item_;
  bool multi_ = false, bitmapOk_ = true, documentList_ = true, atTop_ = false;
  std::int32_t pageId_ = 0, shownId_ = 0;
  int pageNumber_ = 1;
  QList<CopiedListItem> listed_;
  int undoCleared_ = 0;
  QList<bool> pointer_;
};

TEST_F(CopyTest, WholeCopyTakesTheSourcesFields) {
  const std::int32_t src = addSource("Invoice 12");
  show(src);
  item_ = CopyListItem{QString("PK%1").arg(src), "Invoice 12", src};
  CopyCommands copy(hooks());
  MessageBoxAnswerer boxes;
  ColourLog log;
  ASSERT_EQ(copy.CopyToNewDocument(true), CopyResult::Copied);
  const std::int32_t id = copy.LastCopyId();
  ASSERT_GT(id, src);
  EXPECT_EQ(field(id, "Name").toString(), "Copy of Invoice 12");
  for (const char* f : {"Word1", "Word2", "Word3", "Word4", "Word5", "Postal", "Notes", "Content",
                        "Template2", "Date"})
    EXPECT_EQ(field(id, f), field(src, f)) << f;
  EXPECT_EQ(field(id, "IsFolder").toBool(), false);
  EXPECT_EQ(field(id, "Parent").toInt(), folderId_);
  EXPECT_TRUE(field(id, "Template1").isNull());
  EXPECT_GT(field(id, "DatabaseID").toInt(), 0);
  EXPECT_EQ(storedSize(id), QSize(200, 100));
  ASSERT_EQ(listed_.size(), 1);
  EXPECT_EQ(listed_[0].key, QString("PK%1").arg(id));
  EXPECT_EQ(listed_[0].text, "Copy of Invoice 12");
  EXPECT_EQ(listed_[0].dateKey, "DT20040105");
  EXPECT_EQ(listed_[0].dateText, CustomDate::FormatDisplayDate("20040105"));
  EXPECT_EQ(listed_[0].tag, id);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text, "A copy of this document has been saved as 'Copy of Invoice 12'.");
  EXPECT_EQ(boxes.boxes()[0].title, "Copy");
  EXPECT_EQ(boxes.boxes()[0].icon, QMessageBox::Information);
  EXPECT_TRUE(log.has("Image (selection) will be saved as Copy of Invoice 12", LOG_INFO));
  EXPECT_TRUE(log.has("Save selected image", LOG_INFO));
  EXPECT_EQ(lUndo_.ImgHandle(), 0);  // the undo copy is gone
  EXPECT_EQ(undoCleared_, 1);
  EXPECT_EQ(pointer_, (QList<bool>{true, false}));
  EXPECT_NE(lMain_.ImgHandle(), 0);  // the page shown stays
}

TEST_F(CopyTest, APageOfAMultipageDocument) {
  const std::int32_t head = addSource("Contract", "MP[Contract]");
  const std::int32_t page3 = addSource("Contract - 03", "MC" + QString::number(head));
  g_dbMain.execute("UPDATE Folders SET Word1 = 'page three', Page = 3 WHERE ID = ?1", {page3});
  show(page3);
  shownId_ = head;  // the strip: lMain holds the current page
  multi_ = true;
  pageId_ = page3;
  pageNumber_ = 3;
  item_ = CopyListItem{QString("MK%1").arg(head), "Contract", head};
  CopyCommands copy(hooks());
  MessageBoxAnswerer boxes;
  ASSERT_EQ(copy.CopyToNewDocument(true), CopyResult::Copied);
  const std::int32_t id = copy.LastCopyId();
  EXPECT_EQ(field(id, "Name").toString(), "Copy of Contract - 03");
  EXPECT_EQ(field(id, "Word1").toString(), "page three");
  EXPECT_TRUE(field(id, "Template1").isNull());  // a single-page picture document
  EXPECT_EQ(storedSize(id), QSize(200, 100));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text, "A copy of this page has been saved as 'Copy of Contract - 03'.");
  EXPECT_EQ(boxes.boxes()[0].title, "Copy");
}

// Region copies: numbered in the folder, today's date and nothing else,
// cut to the region; names with quotes and "[" number as well.
TEST_F(CopyTest, RegionCopiesAreNumberedAndCut) {
  const std::int32_t src = addSource("Invoice 12");
  addRow("Invoice 12 - selection 001", folderId_);
  addRow("Invoice 12 - selection 002", folderId_);
  addRow("Invoice 12 - selection 009", 0);  // another folder does not count
  show(src);
  item_ = CopyListItem{QString("PK%1").arg(src), "Invoice 12", src};
  ASSERT_EQ(lMain_.ImgSetRegionRect(20, 10, 50, 40), 0);
  CopyCommands copy(hooks());
  MessageBoxAnswerer boxes;
  ASSERT_EQ(copy.CopySelectionCommand(), CopyResult::Copied);
  std::int32_t id = copy.LastCopyId();
  EXPECT_EQ(field(id, "Name").toString(), "Invoice 12 - selection 003");
  EXPECT_EQ(field(id, "Date").toString(), CustomDate::DateToYMD(QDate::currentDate()));
  for (const char* f : {"Word1", "Word5", "Postal", "Notes", "Content"})
    EXPECT_EQ(field(id, f).toString(), QString()) << f;
  EXPECT_TRUE(field(id, "Template2").isNull());
  EXPECT_EQ(storedSize(id), QSize(50, 40));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text,
            "The copied selection has been saved in this folder as 'Invoice 12 - selection 003'.");
  EXPECT_EQ(boxes.boxes()[0].title, "Copy selection");

  // A region of one pixel, of a copy itself, with quotes and "[" in its
  // name, at the top level and from the search results.
  const QString odd = "O'Neil \"[x]\" - selection 003";
  const std::int32_t oddId = addRow(odd, 0);
  show(oddId);
  item_ = CopyListItem{QString("PK%1").arg(oddId), odd, oddId};
  atTop_ = true;
  documentList_ = false;
  listed_.clear();
  ASSERT_EQ(lMain_.ImgSetRegionRect(199, 99, 1, 1), 0);
  for (const char* expected : {"O'Neil \"[x]\" - selection 003 - 001", "O'Neil \"[x]\" - selection 003 - 002"}) {
    ASSERT_EQ(copy.CopyToNewDocument(false), CopyResult::Copied);
    id = copy.LastCopyId();
    EXPECT_EQ(field(id, "Name").toString(), expected);
    EXPECT_TRUE(field(id, "Parent").isNull());
    EXPECT_EQ(storedSize(id), QSize(1, 1));
  }
  EXPECT_TRUE(listed_.isEmpty());

  // A region whose name runs past 50 characters keeps its number.
  const QString long48(48, QLatin1Char('L'));
  const std::int32_t longId = addRow(long48, 0);
  show(longId);
  item_ = CopyListItem{QString("PK%1").arg(longId), long48, longId};
  ASSERT_EQ(lMain_.ImgSetRegionRect(0, 0, 10, 10), 0);
  for (const char* number : {"001", "002"}) {
    ASSERT_EQ(copy.CopyToNewDocument(false), CopyResult::Copied);
    const QString name = field(copy.LastCopyId(), "Name").toString();
    EXPECT_EQ(name.size(), 50);
    EXPECT_TRUE(name.endsWith(QString(" - selection ") + number)) << qPrintable(name);
  }
}

// What must not make a copy: the wrong page, no page, a page that failed to
// load, no region for a region copy. Nothing is made, the red line and box
// 802 tell why.
TEST_F(CopyTest, NothingIsMadeFromTheWrongImage) {
  const std::int32_t src = addSource("Invoice 12");
  const std::int32_t other = addSource("Other");
  struct Case {
    const char* what;
    std::int32_t shown;
    bool hasImage;
    bool multi;
    bool bitmapOk;
    bool whole;
  };
  const Case cases[] = {
      {"another document shown", other, true, false, true, true},
      {"no image", src, false, false, true, true},
      {"strip page failed to load", src, true, true, false, true},
      {"region copy without a region", src, true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lMain_.setImgHandle(0);
    if (c.hasImage) show(c.shown);
    shownId_ = c.shown;
    lMain_.ImgFreeRegion();
    multi_ = c.multi;
    bitmapOk_ = c.bitmapOk;
    pageId_ = src;
    item_ = CopyListItem{QString("PK%1").arg(src), "Invoice 12", src};
    const qint64 before = folderRows();
    CopyCommands copy(hooks());
    MessageBoxAnswerer boxes;
    ColourLog log;
    EXPECT_EQ(copy.CopyToNewDocument(c.whole), CopyResult::Failed);
    EXPECT_EQ(folderRows(), before);
    EXPECT_TRUE(listed_.isEmpty());
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, "An error occured while copying the selection.");
    EXPECT_TRUE(ReportsCopyError(log));
  }
  // No selected item: nothing at all.
  item_.reset();
  CopyCommands copy(hooks());
  MessageBoxAnswerer boxes;
  EXPECT_EQ(copy.CopyToNewDocument(true), CopyResult::NothingSelected);
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

// A picture that could not be stored takes its row with it: no nameless or
// empty row stays, no list item, and box 666 instead of "saved".
TEST_F(CopyTest, APictureNotStoredLeavesNoRow) {
  const QString sub = makeSub(1);
  const std::int32_t src = addSource("Invoice 12");
  show(src);
  item_ = CopyListItem{QString("PK%1").arg(src), "Invoice 12", src};
  editingtest::RawSql(sub, "CREATE TRIGGER refuse BEFORE UPDATE ON Pictures "
                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  const qint64 before = folderRows();
  CopyCommands copy(hooks());
  MessageBoxAnswerer boxes;
  ColourLog log;
  EXPECT_EQ(copy.CopyToNewDocument(true), CopyResult::Failed);
  EXPECT_EQ(folderRows(), before);
  EXPECT_TRUE(listed_.isEmpty());
  EXPECT_TRUE(log.has("No picture saved", LOG_ERROR));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text, "The document could not be saved.");
  EXPECT_EQ(boxes.boxes()[0].icon, QMessageBox::Critical);
  EXPECT_EQ(rowCount("SELECT * FROM Folders WHERE Name LIKE 'Copy of*'"), 0);
  EXPECT_EQ(lUndo_.ImgHandle(), 0);
  editingtest::RawSql(sub, "DROP TRIGGER refuse");

  // The next copy works and does not reuse anything left behind.
  ASSERT_EQ(copy.CopyToNewDocument(true), CopyResult::Copied);
  EXPECT_EQ(storedSize(copy.LastCopyId()), QSize(200, 100));
}

// No sub database can be assigned (none listed, and a new one cannot be
// listed): the row goes again and box 666 closes the copy.
TEST_F(CopyTest, NoSubDatabaseMeansNoRow) {
  const std::int32_t src = addSource("Invoice 12");
  show(src);
  item_ = CopyListItem{QString("PK%1").arg(src), "Invoice 12", src};
  editingtest::RawSql(main_, "CREATE TRIGGER refuse BEFORE INSERT ON Databases "
                             "BEGIN SELECT RAISE(ABORT, 'no more databases'); END");
  const qint64 before = folderRows();
  CopyCommands copy(hooks());
  MessageBoxAnswerer boxes;
  ColourLog log;
  EXPECT_EQ(copy.CopyToNewDocument(true), CopyResult::Failed);
  EXPECT_EQ(folderRows(), before);
  EXPECT_EQ(rowCount("SELECT * FROM Databases"), 0);
  EXPECT_TRUE(listed_.isEmpty());
  EXPECT_TRUE(log.has("Unable to assign sub database; image could not be saved.", LOG_ERROR));
  ASSERT_FALSE(boxes.boxes().isEmpty());
  EXPECT_EQ(boxes.boxes().last().text, "The document could not be saved.");
}

// A first write refused (a read-only archive): the red line, box 802, and
// no sub database file is made.
TEST_F(CopyTest, AReadOnlyArchiveMakesNothing) {
  const std::int32_t src = addSource("Invoice 12");
  DAOImpl::DBClose();
  ASSERT_EQ(DAOImpl::DBOpen(main_, false, true, storetest::version5()), 0);
  show(src);
  item_ = CopyListItem{QString("PK%1").arg(src), "Invoice 12", src};
  const QStringList filesBefore = QDir(folder_).entryList(QDir::Files);
  const qint64 before = folderRows();
  CopyCommands copy(hooks());
  MessageBoxAnswerer boxes;
  ColourLog log;
  EXPECT_EQ(copy.CopyToNewDocument(true), CopyResult::Failed);
  EXPECT_EQ(folderRows(), before);
  EXPECT_EQ(QDir(folder_).entryList(QDir::Files), filesBefore);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text, "An error occured while copying the selection.");
  EXPECT_TRUE(ReportsCopyError(log));
}

// The folder on show deleted by another program since it was opened: the
// copy is refused with box 802 and the reason in red, and nothing is made
// (a document under a folder that is gone would be listed nowhere).
TEST_F(CopyTest, AFolderAnotherProgramDeletedGetsNoCopy) {
  const std::int32_t src = addSource("Invoice 12");
  const std::int32_t shownFolder = addRow("Shown", 0, true);
  show(src);
  item_ = CopyListItem{QString("PK%1").arg(src), "Invoice 12", src};
  dao::Database::open(main_, false, false, storetest::version5())
      .execute("DELETE FROM Folders WHERE ID = ?1", {shownFolder});
  const qint64 before = folderRows();
  CopyHooks h = hooks();
  h.currentFolder = [shownFolder] { return shownFolder; };
  CopyCommands copy(h);
  MessageBoxAnswerer boxes;
  ColourLog log;
  EXPECT_EQ(copy.CopyToNewDocument(true), CopyResult::Failed);
  EXPECT_EQ(folderRows(), before);
  EXPECT_EQ(rowCount("SELECT * FROM Folders WHERE Parent = ?1", {shownFolder}), 0);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text, "An error occured while copying the selection.");
  EXPECT_TRUE(log.has("An error occured copying the selection: The destination folder no longer exists. (3021)",
                      LOG_ERROR));
  EXPECT_TRUE(listed_.isEmpty());
  // Its picture, written before the row was refused, went again.
  EXPECT_EQ(unnamedPictures(), 0);
}

// Another program may write the main database while the copy's picture is
// stored: the row is written only after the picture is committed, so the
// main database is held only while a write of its own commits.
TEST_F(CopyTest, AnotherProgramWritesTheMainDatabaseWhileThePictureIsStored) {
  const std::int32_t src = addSource("Invoice 12");
  show(src);
  item_ = CopyListItem{QString("PK%1").arg(src), "Invoice 12", src};
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(main_).constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
  int pictureCommits = 0, refused = 0;
  database::SetStoreStepHook([&](database::StoreStep step, const QString& path) {
    if (path == main_ || step != database::StoreStep::BeforeCommit) return;
    ++pictureCommits;
    const QByteArray sql = QString("UPDATE Folders SET Notes = 'other' WHERE ID = %1").arg(src).toUtf8();
    if (sqlite3_exec(other, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) ++refused;
  });
  CopyCommands copy(hooks());
  MessageBoxAnswerer boxes;
  EXPECT_EQ(copy.CopyToNewDocument(true), CopyResult::Copied);
  database::SetStoreStepHook({});
  sqlite3_close(other);
  EXPECT_EQ(pictureCommits, 1);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(field(src, "Notes").toString(), "other");
  ASSERT_GT(copy.LastCopyId(), 0);
  EXPECT_EQ(storedSize(copy.LastCopyId()), QSize(200, 100));
}

}  // namespace
}  // namespace editing
