// The shown document: InitViewer's branches, the page table with its size
// cache, DeInitViewer, ShowViewer, page controls and the working image.

#include <sqlite3.h>

#include <QFile>
#include <QRegularExpression>

#include "database/dao_session.h"
#include "foundations/lanuage.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/lock_wait.h"
#include "testsupport/message_box_answerer.h"
#include "viewer/testing/viewer_fixture.h"

namespace viewertest {
namespace {

using testsupport::MessageBoxAnswerer;

// Shows documents from a test archive and checks what is visible, what was read and what was
// stored. A typical test adds rows, calls show() with a key prefix and an id, then compares the
// viewer's fields with the loads counted by pictures, the text in log and the sizes queried from
// Folders. Page n belongs to ids[n - 1], since PageTable counts from 1 and the id list from 0. The
// loads counted are those since the last pictures->reset(), so it has to come before the showing
// under test. ShownFromTheSession replaces the counting source with the session's own loader.
class ShownDocument : public ViewerFixture {};

TEST_F(ShownDocument, NothingLeavesTheViewerEmptyAndHiddenAndStillLogs) {
  viewer->InitViewer(nullptr, true);
  EXPECT_EQ(viewer->g_nPageCount, 0);
  EXPECT_FALSE(viewer->m_bViewerVisible);
  EXPECT_TRUE(viewer->lMain->isHidden());
  // -1 stands for no shown document.
  EXPECT_EQ(viewer->m_nShownDocumentId, -1);
  EXPECT_EQ(pictures->loads(), 0);
  EXPECT_TRUE(log.text().contains(QRegularExpression("Loaded in \\d+\\.\\d\\d seconds\r\n")));
  // The bars report into the layout at once: an empty table is laid out safely.
  viewer->m_bMultiPageView = true;
  viewer->CSb->SetVisible(1, true);
  // With only slot 0 in the table the strip's loop has no page to visit, so no page may become
  // current.
  viewer->CSb->SetValue(1, 5000);
  viewer->CSb->SetValue(0, 7000);
  EXPECT_EQ(viewer->CurrentPageIndex, 0);
  viewer->m_bMultiPageView = false;
  viewer->CSb->SetValue(1, 100);
  // The page count is 0, so the jump returns before it touches the bar, and the 100 set just
  // before must survive.
  viewer->JumpToPage(1);  // no page: nothing
  EXPECT_EQ(viewer->CSb->Value(1), 100);
}

TEST_F(ShownDocument, FoldersStoredFilesAndSeveralItemsEmptyTheViewer) {
  const qint32 id = archive->addPicture(encodePage(120, 160, 24));
  show("PK", id);
  // Makes sure a picture is really on show, as the hidden state checked below would otherwise
  // prove nothing.
  ASSERT_FALSE(viewer->lMain->isHidden());
  for (const char* prefix : {"FK", "DY", "UK"}) {
    SCOPED_TRACE(prefix);
    viewer::ViewerItem item{QString(prefix) + "7", 7};
    viewer->InitViewer(&item, true);
    EXPECT_EQ(viewer->lMain->ImgHandle(), 0);
    EXPECT_TRUE(viewer->lMain->isHidden());
    EXPECT_FALSE(viewer->m_bViewerVisible);
  }
  // The picture is put back so that the next case starts from a filled viewer. The very same item
  // must then empty it once several items are reported.
  show("PK", id);
  several = true;
  viewer::ViewerItem item{"PK" + QString::number(id), id};
  viewer->InitViewer(&item, true);
  EXPECT_TRUE(viewer->lMain->isHidden());
  EXPECT_EQ(viewer->g_nPageCount, 0);
}

TEST_F(ShownDocument, PictureIsShownWithItsSizeAndLogged) {
  const qint32 id = archive->addPicture(encodePage(120, 160, 24));
  show("PK", id);
  EXPECT_FALSE(viewer->m_bMultiPageView);
  EXPECT_EQ(viewer->g_nPageCount, 1);
  EXPECT_EQ(viewer->g_nDocWidth, 120);
  EXPECT_EQ(viewer->g_nDocHeight, 160);
  EXPECT_EQ(viewer->m_nShownDocumentId, id);
  EXPECT_EQ(viewer->g_nViewerDocumentId, id);
  EXPECT_FALSE(viewer->lMain->isHidden());
  EXPECT_EQ(viewer->lMain->size(), QSize(120, 160));  // 100 %
  EXPECT_TRUE(viewer->picContainer()->isVisible());
  EXPECT_EQ(status, "");  // no page status in the single-page view
  const QString text = log.text();
  EXPECT_TRUE(text.contains(QString("Load image [%1]\r\n").arg(id)));
  // The pattern is anchored at the end: the timing has to be the last line logged.
  EXPECT_TRUE(text.contains(QRegularExpression("Loaded in \\d+\\.\\d\\d seconds\r\n$")));
}

TEST_F(ShownDocument, MissingPictureLeavesAnEmptyHiddenMainImage) {
  // A row without picture bytes: the id exists, but there is nothing to decode.
  const qint32 id = archive->addRow({});
  show("PK", id);
  EXPECT_EQ(viewer->lMain->ImgHandle(), 0);
  EXPECT_TRUE(viewer->lMain->isHidden());
  EXPECT_EQ(viewer->m_nShownDocumentId, -1);
  EXPECT_GT(viewer->g_nDocWidth, 0);  // the viewport's size stands in
  // Asking for the viewer to be shown must not bring up a main image that holds no picture.
  viewer->ShowViewer(true);
  EXPECT_TRUE(viewer->lMain->isHidden());
}

// SQLite's file change counter: one more for every write transaction.
quint32 writesOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const QByteArray head = file.read(28);
  // SQLite's header keeps the counter in bytes 24 to 27, so a shorter file has none and counts as
  // 0.
  if (head.size() < 28) return 0;
  // The bytes are big-endian: 0, 0, 1, 2 give 258. The casts to quint8 keep a byte above 127 from
  // spreading its sign into the higher bits.
  return quint32(quint8(head[24])) << 24 | quint32(quint8(head[25])) << 16 |
         quint32(quint8(head[26])) << 8 | quint32(quint8(head[27]));
}

TEST_F(ShownDocument, FirstOpeningStoresSizesLaterOnesLoadOnlyWhatIsInView) {
  std::vector<QByteArray> pages;
  // Widths run from 100 to 150 at one height, and colour depths alternate, so a size stored under
  // the wrong row would show up.
  for (int i = 0; i < 6; ++i) pages.push_back(encodePage(100 + 10 * i, 150, i % 2 ? 1 : 24));
  const std::vector<qint32> ids = archive->addMultipage(pages, false);
  // Read after the rows were added, so that the difference below holds only the writes of the
  // showing.
  const quint32 writesBefore = writesOf(archive->mainPath());
  show("MK", ids[0]);
  ASSERT_TRUE(viewer->m_bMultiPageView);
  // The sizes come from the stored headers: only the pages in view are
  // decoded, and all the sizes go to the archive in one write.
  EXPECT_EQ(pictures->loads(), 3);
  EXPECT_EQ(loadedPages(), 3);
  // Six sizes but one transaction: a write for each page would give 6 here.
  EXPECT_EQ(writesOf(archive->mainPath()) - writesBefore, 1u);
  EXPECT_EQ(viewer->g_nPageCount, 6);
  EXPECT_EQ(viewer->PageTable[1].nId, ids[0]);
  // The document takes the width of its widest page, 100 + 10 * 5.
  EXPECT_EQ(viewer->g_nDocWidth, 150);
  EXPECT_EQ(viewer->g_nDocHeight, 150);
  for (int i = 0; i < 6; ++i) {
    dao::Recordset rs =
        archive->main().openRecordset("SELECT Width, Height FROM Folders WHERE ID = ?1", {ids[i]});
    EXPECT_EQ(rs.value("Width").toInt(), 100 + 10 * i);
    EXPECT_EQ(rs.value("Height").toInt(), 150);
  }
  const QString text = log.text();
  EXPECT_TRUE(text.contains(QString("Load multipage document [%1]\r\n").arg(ids[0])));
  EXPECT_TRUE(
      text.contains(QRegularExpression("6 Pages initialized in \\d+\\.\\d\\d seconds\r\n")));

  // Sizes stored: only the pages in view are read (100 %: two pages of 150).
  pictures->reset();
  // The second showing finds all the sizes stored and must come out with the same three loads.
  show("MK", ids[0]);
  EXPECT_EQ(pictures->loads(), 3);
  EXPECT_EQ(loadedPages(), 3);
}

TEST_F(ShownDocument, ThousandPagesWithStoredSizesOpenLoadingAtMostTwoImages) {
  // The head is page 1 and the query adds pages 2 to 1000, tied to it by MC and its id in
  // Template1. All of them carry sizes, so nothing needs measuring.
  const qint32 head = archive->addRow(encodePage(850, 1100, 1), "MP[Long]", 1, 850, 1100);
  archive->main().execute(
      "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
      "INSERT INTO Folders(Template1, Page, Width, Height) SELECT ?1, i, 850, 1100 FROM n",
      {QStringLiteral("MC%1").arg(head)});
  // Fitted to the viewport, so few pages are in view at once and the limit on loads can be strict.
  fitPage->setChecked(true);
  show("MK", head);
  EXPECT_EQ(viewer->g_nPageCount, 1000);
  EXPECT_LE(pictures->loads(), 2);
  EXPECT_EQ(viewer->CurrentPageIndex, 1);
  EXPECT_EQ(status, "Page 1/1000");
}

TEST_F(ShownDocument, ReadOnlyMeasuresInMemoryEveryTimeAndWritesNothing) {
  // Page 1 is stored as 0 by 0, which counts as unmeasured, while page 2 has its true size. Only
  // page 1 has to be measured.
  const std::vector<qint32> ids = archive->addMultipage(
      {encodePage(90, 120, 8), encodePage(80, 100, 8)}, true, {{0, 0}, {80, 100}});
  readOnly = true;
  for (int opening = 0; opening < 2; ++opening) {
    pictures->reset();
    show("MK", ids[0], false);
    EXPECT_EQ(viewer->PageTable[1].nWidth, 90);
    EXPECT_EQ(viewer->PageTable[1].nHeight, 120);
    // Exactly one load of page 1 in each opening: measuring it must not cost a second one.
    EXPECT_EQ(std::count(pictures->loaded().begin(), pictures->loaded().end(), ids[0]), 1);
  }
  dao::Recordset rs =
      archive->main().openRecordset("SELECT Width FROM Folders WHERE ID = ?1", {ids[0]});
  // Still 0 after two openings, so the measured 90 stayed in memory.
  EXPECT_EQ(rs.value("Width").toInt(), 0);
}

// Another program holds a write on the main database (as sqlite3 does with
// BEGIN IMMEDIATE): the sizes cannot be stored, and the pages show at the
// sizes measured all the same. Once the write ends, a later showing stores
// them.
TEST_F(ShownDocument, PagesShowAtTheirMeasuredSizesWhileAnotherProgramWrites) {
  const std::vector<qint32> ids = archive->addMultipage(
      {encodePage(90, 120, 24), encodePage(80, 100, 24), encodePage(70, 60, 24)}, false);
  // A connection of its own, apart from the archive's, so that its lock works like another
  // program's.
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(archive->mainPath()).constData(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  fitPage->setChecked(true);
  int waits = 0;
  // The hook holds a reference to waits, so it is taken out again right after the showing.
  dao::setLockWaitHook([&waits](dao::LockWaitPhase phase) {
    if (phase == dao::LockWaitPhase::Started) ++waits;
  });
  show("MK", ids[0]);
  dao::setLockWaitHook({});
  // Storing the sizes waits for no other program.
  EXPECT_EQ(waits, 0);
  // Queries afresh at each call, so it can be used both while the lock is held and after it ends.
  const auto storedWidth = [&](qint32 id) {
    return archive->main().openRecordset("SELECT Width FROM Folders WHERE ID = ?1", {id})
        .value("Width")
        .toInt();
  };
  ASSERT_EQ(viewer->g_nPageCount, 3);
  EXPECT_EQ(viewer->PageTable[1].nWidth, 90);
  EXPECT_EQ(viewer->PageTable[1].nHeight, 120);
  EXPECT_EQ(viewer->PageTable[2].nWidth, 80);
  EXPECT_EQ(viewer->PageTable[3].nHeight, 60);
  // 90 is the widest and 120 the tallest of the three pages: the common size comes from the
  // measured values, not the stored zeros.
  EXPECT_EQ(viewer->g_nDocWidth, 90);
  EXPECT_EQ(viewer->g_nDocHeight, 120);
  EXPECT_GT(viewer->g_nViewWidth, 0);
  EXPECT_GT(viewer->g_nViewHeight, 0);
  EXPECT_EQ(status, "Page 1/3");
  ASSERT_NE(controlOfPage(1), nullptr);
  EXPECT_TRUE(controlOfPage(1)->isVisible());
  EXPECT_NE(controlOfPage(1)->ImgHandle(), 0);
  EXPECT_GT(controlOfPage(1)->width(), 0);
  // The one store is tried and refused; the sizes wait for a later showing.
  EXPECT_EQ(log.text().count(QString("Unable to store the page sizes of [%1]").arg(ids[0])), 1);
  EXPECT_EQ(storedWidth(ids[0]), 0);
  // Nothing was changed under the lock, so the commit merely releases it for the next showing.
  EXPECT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(writer);

  show("MK", ids[0]);
  EXPECT_EQ(viewer->PageTable[2].nWidth, 80);
  // The widths of all three rows are stored now, though the first showing had measured them
  // without being able to keep them.
  EXPECT_EQ(storedWidth(ids[0]), 90);
  EXPECT_EQ(storedWidth(ids[1]), 80);
  EXPECT_EQ(storedWidth(ids[2]), 70);
}

TEST_F(ShownDocument, DamagedStoredSizesAreMeasuredAgain) {
  // A negative width and one of 200000 are both refused as damaged; the third row's 70 by 60 is
  // valid.
  const std::vector<qint32> ids = archive->addMultipage(
      {encodePage(90, 120, 24), encodePage(80, 100, 24), encodePage(70, 60, 24)}, true,
      {{-90, 120}, {200000, 100}, {70, 60}});
  show("MK", ids[0]);
  // Had 200000 been believed, it would be the document's width. The widest real page is 90.
  EXPECT_EQ(viewer->g_nDocWidth, 90);
  EXPECT_EQ(viewer->PageTable[2].nWidth, 80);
  dao::Recordset rs =
      archive->main().openRecordset("SELECT Width FROM Folders WHERE ID = ?1", {ids[1]});
  // The measured width has replaced the damaged one in the row.
  EXPECT_EQ(rs.value("Width").toInt(), 80);
}

TEST_F(ShownDocument, HeadWithoutFollowUpsAndDeletedHead) {
  // A head row alone is still a document, of one page.
  const qint32 single = archive->addRow(encodePage(50, 50, 24), "MP[One]", 1);
  show("MK", single);
  EXPECT_EQ(viewer->g_nPageCount, 1);

  const std::vector<qint32> ids =
      archive->addMultipage({encodePage(50, 50, 24), encodePage(50, 50, 24)}, false);
  // Only the head goes; the follow-up row stays behind. Without its head the document counts as
  // not found, and that row is not shown.
  archive->main().execute("DELETE FROM Folders WHERE ID = ?1", {ids[0]});
  show("MK", ids[0]);
  EXPECT_EQ(viewer->g_nPageCount, 0);
  EXPECT_TRUE(log.text().contains(QString("Multipage document [%1] was not found").arg(ids[0])));
}

TEST_F(ShownDocument, MissingPagePicturesLeaveEmptyControlsAtTheCommonSize) {
  // Page 2 has no bytes and page 4 has bytes that are no image. The length is given because the
  // text contains a zero byte, where a plain C string would end.
  const std::vector<qint32> ids =
      archive->addMultipage({encodePage(100, 130, 24), QByteArray(), encodePage(100, 130, 24),
                             QByteArray("II*\0 damaged page bytes", 24), encodePage(100, 130, 8)},
                            false);
  fitPage->setChecked(true);
  show("MK", ids[0]);
  ASSERT_EQ(viewer->g_nPageCount, 5);
  // Width 0 in the table marks a page that could not be measured.
  EXPECT_EQ(viewer->PageTable[2].nWidth, 0);
  EXPECT_EQ(viewer->PageTable[4].nWidth, 0);
  // Those without a readable header were loaded, which reports them.
  for (const qint32 id : {ids[1], ids[3]})
    EXPECT_EQ(std::count(pictures->loaded().begin(), pictures->loaded().end(), id), 1);
  viewer->JumpToPage(2);
  imaging::ImagingControl* missing = controlOfPage(2);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->ImgHandle(), 0);
  // An empty page takes as much room as a real one, so the pages after it keep their places in the
  // strip.
  EXPECT_EQ(missing->size(), controlOfPage(1)->size());
  // Pages with a picture have this background colour; an empty page must not look like one of
  // them.
  EXPECT_NE(missing->palette().color(QPalette::Window), QColor(255, 255, 208));
  EXPECT_EQ(controlOfPage(1)->palette().color(QPalette::Window), QColor(255, 255, 208));
  viewer->JumpToPage(4);  // damaged: empty, and scrolling goes on
  ASSERT_NE(controlOfPage(4), nullptr);
  EXPECT_EQ(controlOfPage(4)->ImgHandle(), 0);
  viewer->JumpToPage(5);
  // The jump past the damaged page still lands on the last one, with its picture loaded.
  EXPECT_EQ(viewer->CurrentPageIndex, 5);
  EXPECT_NE(controlOfPage(5)->ImgHandle(), 0);
}

TEST_F(ShownDocument, NoDatabaseShowsTheBoxAndEndsTheSetUp) {
  const std::vector<qint32> ids = archive->addMultipage({encodePage(50, 50, 24)}, true, {{50, 50}});
  noDatabase = true;
  // Has to exist before show(), as the box comes up inside that call and needs an answer for the
  // test to go on.
  MessageBoxAnswerer answerer;
  // Counted beforehand because the log may already hold such lines; only a new one would be wrong.
  const int linesBefore = log.text().count("Loaded in");
  show("MK", ids[0]);
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].text, "An error occured while initializing viewer (91)");
  EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Critical);
  EXPECT_EQ(viewer->g_nPageCount, 0);
  EXPECT_EQ(log.text().count("Loaded in"), linesBefore);  // the set-up ended at the box
}

TEST_F(ShownDocument, OversizedTableStopsWithARedLine) {
  // The head plus numbers 2 to 32770 make 32770 rows, three more than the viewer takes.
  const qint32 head = archive->addRow({}, "MP[Huge]", 1, 10, 10);
  // Page is a 16-bit column: the rows past 32767 repeat the last number.
  archive->main().execute(
      "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 32770) "
      "INSERT INTO Folders(Template1, Page, Width, Height) SELECT ?1, min(i, 32767), 10, 10 FROM n",
      {QStringLiteral("MC%1").arg(head)});
  fitPage->setChecked(true);
  show("MK", head);
  EXPECT_EQ(viewer->g_nPageCount, 32767);
  EXPECT_TRUE(log.text().contains("the pages after page 32767 are not shown"));
  // The highest page number must still be reachable, which tries the strip's positions at their
  // largest.
  viewer->JumpToPage(32767);
  EXPECT_EQ(viewer->CurrentPageIndex, 32767);
}

TEST_F(ShownDocument, DeInitViewerEmptiesEverything) {
  const std::vector<qint32> ids = archive->addMultipage(
      {encodePage(60, 80, 24), encodePage(60, 80, 24), encodePage(60, 80, 24)}, false);
  show("MK", ids[0]);
  ASSERT_GT(viewer->lPage.size(), 1u);
  // A QPointer turns null when its object is destroyed, so it can tell deletion from mere removal
  // out of lPage.
  QPointer<imaging::ImagingControl> second = viewer->lPage[1];
  viewer->DeInitViewer();
  // Carries out pending deleteLater calls now, as no event loop runs here to do so.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Slot 0 stays in both tables: it is no page in PageTable, and in lPage it is the permanent
  // control, emptied and hidden.
  EXPECT_EQ(viewer->PageTable.size(), 1u);
  EXPECT_EQ(viewer->lPage.size(), 1u);
  EXPECT_TRUE(second.isNull());  // deleted once events ran
  EXPECT_EQ(viewer->lPage[0]->ImgHandle(), 0);
  EXPECT_TRUE(viewer->lPage[0]->isHidden());
  EXPECT_FALSE(viewer->m_bMultiPageView);
  EXPECT_EQ(viewer->CurrentPageIndex, 0);
  EXPECT_EQ(viewer->g_nPageCount, 0);
  EXPECT_EQ(viewer->g_nViewHeight, 0);
  EXPECT_EQ(viewer->m_nShownDocumentId, -1);
  EXPECT_FALSE(viewer->CSb->Visible(0));
  EXPECT_FALSE(viewer->CSb->Visible(1));
  EXPECT_EQ(viewer->CSb->Value(1), 0);
  EXPECT_EQ(status, "");
}

TEST_F(ShownDocument, ShowViewerHidesPagesButNotThePane) {
  const std::vector<qint32> ids =
      archive->addMultipage({encodePage(60, 80, 24), encodePage(60, 80, 24)}, false);
  show("MK", ids[0]);
  viewer->ShowViewer(false);
  // Only the page controls are hidden. The container and the viewport stay, so the pane keeps its
  // place in the window.
  EXPECT_FALSE(viewer->picContainer()->isHidden());
  EXPECT_FALSE(viewer->picViewPort->isHidden());
  EXPECT_TRUE(viewer->lPage[0]->isHidden());
  viewer->ShowViewer(true);
  EXPECT_FALSE(viewer->lPage[0]->isHidden());
  // In the multi-page view the pages come back, not the single image.
  EXPECT_TRUE(viewer->lMain->isHidden());
}

TEST_F(ShownDocument, PageIndexOfControl) {
  // Before any showing no page owns a control, and -1 says so.
  EXPECT_EQ(viewer->PageIndexOfControl(0), -1);
  const std::vector<qint32> ids = archive->addMultipage(
      {encodePage(60, 80, 24), encodePage(60, 80, 24), encodePage(60, 80, 24)}, true,
      {{60, 80}, {60, 80}, {60, 80}});
  viewer::ViewerItem item{"MK" + QString::number(ids[0]), ids[0]};
  viewer->DeInitViewer();
  viewer->InitViewer(&item, false);
  // A page's control index is one less than its number, so control 0 is page 1 and control 2 is
  // page 3. No page has control 7.
  EXPECT_EQ(viewer->PageIndexOfControl(0), 1);
  EXPECT_EQ(viewer->PageIndexOfControl(2), 3);  // in view at 100 %
  EXPECT_EQ(viewer->PageIndexOfControl(7), -1);
}

TEST_F(ShownDocument, ClearUndoFreesTheCopyAndResetsTheMenuOnce) {
  viewer->lUndo->ImgCreate(10, 10, 24);
  viewer->m_bUndoAvailable = true;
  miUndo->setEnabled(true);
  miUndo->setText("Undo rotate");
  viewer->ClearUndo();
  EXPECT_EQ(viewer->lUndo->ImgHandle(), 0);
  EXPECT_FALSE(miUndo->isEnabled());
  EXPECT_EQ(miUndo->text(), Lanuage::GetText(1072, "Ongedaan maken"));
  // A marker text: the second call finds no undo left and must not write the menu's text again.
  miUndo->setText("kept");
  viewer->ClearUndo();
  EXPECT_EQ(miUndo->text(), "kept");
}

TEST_F(ShownDocument, WorkingImageOfTheCurrentPage) {
  const qint32 picture = archive->addPicture(encodePage(70, 90, 24));
  show("PK", picture);
  const imaging::ImageHandle before = viewer->lMain->ImgHandle();
  EXPECT_TRUE(viewer->SetAppropriateBitmap());
  // The picture shown is already the working image, so its handle must not change.
  EXPECT_EQ(viewer->lMain->ImgHandle(), before);

  const std::vector<qint32> ids = archive->addMultipage(
      {encodePage(100, 140, 24), encodePage(120, 140, 8), QByteArray()}, false);
  show("MK", ids[0]);
  viewer->JumpToPage(2);
  imaging::ImagingControl* page2 = controlOfPage(2);
  ASSERT_NE(page2, nullptr);
  // Marks a region on the page so that its transfer to the main image can be checked.
  page2->ImgSetRegionRect(10, 20, 30, 40);
  viewer->LoadPicture(ids[0]);  // lMain holds another row now
  pictures->reset();
  ASSERT_TRUE(viewer->SetAppropriateBitmap());
  // One load brings page 2's row into lMain in place of the one put there before.
  EXPECT_EQ(pictures->loads(), 1);
  EXPECT_TRUE(viewer->lMain->image().samePixels(page2->image()));
  EXPECT_EQ(viewer->m_nShownDocumentId, ids[1]);
  // The region has to come along at the same position and size as on the page.
  ASSERT_TRUE(viewer->lMain->ImgRegionExists());
  EXPECT_EQ(QRect(viewer->lMain->ImgRegionLeft(), viewer->lMain->ImgRegionTop(),
                  viewer->lMain->ImgRegionWidth(), viewer->lMain->ImgRegionHeight()),
            QRect(10, 20, 30, 40));
  // Handles differ after the copy: the row lMain holds answers at once.
  pictures->reset();
  EXPECT_TRUE(viewer->SetAppropriateBitmap());
  EXPECT_EQ(pictures->loads(), 0);

  viewer->JumpToPage(3);
  // Makes sure page 3, which has no picture, is current, so that the false below comes from its
  // missing image.
  ASSERT_EQ(viewer->CurrentPageIndex, 3);
  EXPECT_FALSE(viewer->SetAppropriateBitmap());
}

// Pages read through the program's own loader (over the session), which
// logs a picture it cannot read.
class ShownFromTheSession : public ViewerFixture {
 protected:
  // The base class is torn down first, while the globals still name this archive. They are emptied
  // afterwards so that a later test cannot reach it through them.
  void TearDown() override {
    ViewerFixture::TearDown();
    DAOImpl::DBClosePicbase();
    g_dbMain = dao::Database();
    g_sOpenDatabase.clear();
  }
  // The session's loader reads through the global database, so the globals are pointed at the test
  // archive before the source is handed over.
  void configure(viewer::MainViewerNeighbours& n) override {
    g_dbMain = archive->main();
    g_sOpenDatabase = archive->mainPath();
    n.pictures = &session;
  }
  SessionPictures session;
};

// A page whose stored header cannot be read is loaded as before: the load
// reports it, its row keeps no size, the showing goes on.
TEST_F(ShownFromTheSession, APageWhoseHeaderCannotBeReadIsReportedAndKeepsNoSize) {
  const QByteArray jpeg = encodePage(100, 130, 24);
  // Page 4 is a good picture cut off after 40 bytes, and page 5 has a PNG signature with nonsense
  // behind it. The other three pages are intact.
  const std::vector<qint32> ids = archive->addMultipage(
      {jpeg, encodePage(110, 130, 1), encodePage(100, 120, 8), jpeg.left(40),
       QByteArray("\x89PNG\r\n\x1a\n damaged header", 24)},
      false);
  fitPage->setChecked(true);
  show("MK", ids[0]);
  ASSERT_EQ(viewer->g_nPageCount, 5);
  // Counts the reports for one id, so that a repeated report shows up as well as a missing one.
  const auto reported = [&](qint32 id) {
    return log.text().count(QString("Picture [%1] could not be loaded").arg(id));
  };
  const auto storedWidth = [&](qint32 id) {
    return archive->main().openRecordset("SELECT Width FROM Folders WHERE ID = ?1", {id})
        .value("Width")
        .toInt();
  };
  // The pages that can be read are measured and stored as usual, whatever happens to the damaged
  // ones.
  EXPECT_EQ(viewer->PageTable[2].nWidth, 110);
  EXPECT_EQ(storedWidth(ids[2]), 100);
  for (const int page : {4, 5}) {
    SCOPED_TRACE(page);
    const qint32 id = ids[size_t(page - 1)];
    // One report from the showing itself: the page is not in view yet, so this load was the
    // attempt to measure it.
    EXPECT_EQ(reported(id), 1);
    EXPECT_EQ(viewer->PageTable[page].nWidth, 0);
    EXPECT_EQ(viewer->PageTable[page].nHeight, 0);
    EXPECT_EQ(storedWidth(id), 0);
    viewer->JumpToPage(page);
    ASSERT_NE(controlOfPage(page), nullptr);
    EXPECT_EQ(controlOfPage(page)->ImgHandle(), 0);
    // The jump brings the page into view and loads it into a control, which fails and is reported
    // a second time.
    EXPECT_EQ(reported(id), 2);
  }
  EXPECT_EQ(viewer->CurrentPageIndex, 5);
}

}  // namespace
}  // namespace viewertest
