// Image edits written back to the archive, the undo copy and its caption,
// crop to the selection, and the failures that must not pass as done.

#include <QMessageBox>

#include "database/archive_passwords.h"
#include "foundations/program_state/reader_edition.h"
#include "platform/dao/dao_error.h"
#include "testsupport/message_box_answerer.h"
#include "viewer/testing/edit_fixture.h"

namespace viewertest {
namespace {

using testsupport::MessageBoxAnswerer;

class Edits : public EditFixture {
 protected:
  // Adds a new row each time, so every case in a loop starts from an unedited document of its own.
  qint32 showPicture(int w = 400, int h = 300, int bits = 24) {
    const qint32 id = archive->addPicture(encodePage(w, h, bits));
    show("PK", id);
    return id;
  }
  // Reads the main control. In the multipage view the tests expect it to match the current page's
  // own control, so it serves both views.
  QImage shown() const { return viewer->lMain->image().toQImage(); }
  QPair<int, int> rowSize(qint32 id) {
    dao::Recordset rs = archive->main().openRecordset("SELECT Width, Height FROM Folders WHERE ID = ?1", {id});
    return {rs.value("Width").toInt(), rs.value("Height").toInt()};
  }
};

// What one edit command is expected to do around its write-back; the tests run each row in the
// single and in the multipage view.
struct EditCase {
  const char* name;
  void (viewer::MainViewer::*run)();
  const char* logLine;
  bool everyWindow;       // hourglass over every window, else the main one
  bool repaintAtSave;     // automatic repaint already on at the write-back
  const char* undoCaption;  // nullptr: rotate leaves the undo alone
  // The busy calls in order, as (occupied, setFocus). An edit starts with {true, false} and ends
  // with {false, true}, the pair EditScope::free sends.
  std::vector<std::pair<bool, bool>> busy;
};

// The rows differ on purpose: rotate alone limits the hourglass to the main window and has no undo
// caption, despeckle alone occupies a second time, and sharpen alone still has the repaint off
// when it saves.
const EditCase kEdits[] = {
    {"rotate", &viewer::MainViewer::RotateImage, "Rotating 90 deg\r\n", false, true, nullptr,
     {{true, false}, {false, true}}},
    {"invert", &viewer::MainViewer::InvertImage, "Inverting image... \r\n", true, true,
     "Undo invert", {{true, false}, {false, true}}},
    {"despeckle", &viewer::MainViewer::DespeckleImage, "Despeckle image... \r\n", true, true,
     "Undo despeckle", {{true, false}, {true, true}, {false, true}}},
    {"sharpen", &viewer::MainViewer::SharpenImage, "Sharpen image... \r\n", true, false,
     "Undo sharpen", {{true, false}, {false, true}}},
};

// Reduces the recorded calls to plain pairs, so order and number can be compared with
// EditCase::busy in one step.
std::vector<std::pair<bool, bool>> calls(const std::vector<EditFixture::BusyCall>& c) {
  std::vector<std::pair<bool, bool>> out;
  for (const auto& b : c) out.push_back({b.occupied, b.setFocus});
  return out;
}

TEST_F(Edits, EditTableInTheSingleView) {
  for (const EditCase& c : kEdits) {
    SCOPED_TRACE(c.name);
    const qint32 id = showPicture(400, 300);
    const QImage before = shown();
    // Drops the calls of the previous row and of the showing itself, leaving those of the edit.
    busyCalls.clear();
    // A known caption, so that the rotate row can prove it was left untouched.
    miUndo->setText("Undo");
    // Switched off beforehand: otherwise a command that never turns the repaint on would pass as
    // well.
    viewer->lMain->setImgRepaint(false);
    bool overallAtSave = false, mainAtSave = false, repaintAtSave = false;
    // The hourglass is gone again when the command returns, so pointer and repaint state are
    // sampled from inside the write-back.
    sink->onSave = [&] {
      overallAtSave = QApplication::overrideCursor() != nullptr;
      mainAtSave = window->cursor().shape() == Qt::WaitCursor;
      repaintAtSave = viewer->lMain->ImgRepaint();
    };
    (viewer.get()->*c.run)();
    // The hook refers to locals of this round and must not outlive it.
    sink->onSave = nullptr;

    EXPECT_EQ(overallAtSave, c.everyWindow);
    EXPECT_EQ(mainAtSave, !c.everyWindow);
    EXPECT_EQ(repaintAtSave, c.repaintAtSave);
    EXPECT_TRUE(viewer->lMain->ImgRepaint());
    EXPECT_EQ(calls(busyCalls), c.busy);
    EXPECT_FALSE(busy);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_NE(window->cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(log.text().contains(c.logLine));
    // Disabled even for the edits that have just set a new caption.
    EXPECT_FALSE(miUndo->isEnabled());

    // What the archive holds is what is shown.
    const QImage stored = archive->storedImage(id);
    ASSERT_FALSE(stored.isNull());
    ASSERT_EQ(stored.size(), shown().size());
    // The tolerance allows for loss in storing a 24-bit page; the 1-bit tests compare exactly.
    EXPECT_LT(meanDifference(stored, shown()), 4.0);
    if (c.undoCaption) {
      EXPECT_GT(meanDifference(before, shown()), 0.0);
    } else {  // a quarter turn clockwise
      // A quarter turn only moves pixels, so unlike the stored copy the shown picture must match
      // exactly.
      EXPECT_EQ(meanDifference(before.transformed(QTransform().rotate(90)), shown()), 0.0);
    }

    if (c.undoCaption) {
      EXPECT_EQ(miUndo->text(), c.undoCaption);
      EXPECT_EQ(viewer->lUndo->image().toQImage(), before);
    } else {
      EXPECT_EQ(miUndo->text(), "Undo");
      EXPECT_EQ(stored.size(), QSize(300, 400));
      EXPECT_EQ(viewer->g_nDocWidth, 300);
      EXPECT_EQ(viewer->g_nDocHeight, 400);
      EXPECT_EQ(viewer->lMain->height(), 400);  // laid out again at 100 %
      EXPECT_TRUE(viewer->lMain->isVisible());
    }
  }
}

TEST_F(Edits, InvertStoresTheInvertedPage) {
  const qint32 id = showPicture(400, 300, 1);
  // Makes sure the sampled pixel starts out white, so that the 0 expected below can only come from
  // the inversion.
  ASSERT_EQ(qGray(shown().pixel(350, 10)), 255);
  viewer->InvertImage();
  EXPECT_EQ(qGray(archive->storedImage(id).pixel(350, 10)), 0);
  EXPECT_EQ(archive->storedImage(id), shown());  // 1 bit is stored without loss
}

// The edit has to reach three places: the main control, the page's own control and the stored
// picture.
TEST_F(Edits, MultipageViewCopiesOrRepeatsTheEditAndResetsTheSizeCacheOnRotate) {
  for (const EditCase& c : kEdits) {
    SCOPED_TRACE(c.name);
    const std::vector<qint32> ids = archive->addMultipage(
        {encodePage(400, 300, 8), encodePage(400, 300, 8)}, true, {{400, 300}, {400, 300}});
    show("MK", ids[0]);
    // PageTable counts pages from 1 while ids counts from 0, so page 1 belongs to ids[0].
    viewer->MakePageCurrent(viewer->PageTable[1].nControlIndex);
    imaging::ImagingControl* page = controlOfPage(1);
    ASSERT_NE(page, nullptr);
    (viewer.get()->*c.run)();

    EXPECT_EQ(viewer->g_nViewerDocumentId, ids[0]);
    const QImage mine = page->image().toQImage();
    ASSERT_EQ(mine.size(), shown().size());
    // Much tighter than the limit for the stored picture below, since both controls hold the
    // result in memory and no storing lies between them.
    EXPECT_LT(meanDifference(mine, shown()), 0.5);
    EXPECT_LT(meanDifference(archive->storedImage(ids[0]), shown()), 4.0);
    const bool rotated = c.undoCaption == nullptr;
    // A rotated page's row takes the size of its stored picture; the strip's
    // frame covers every page, the turned one included.
    EXPECT_EQ(rowSize(ids[0]), rotated ? qMakePair(300, 400) : qMakePair(400, 300));
    EXPECT_EQ(rowSize(ids[1]), qMakePair(400, 300));
    if (rotated) {
      EXPECT_EQ(mine.size(), QSize(300, 400));
      // The frame takes the largest width and the largest height over the pages: 400 wide from the
      // unturned 400 x 300 page, 400 high from the turned 300 x 400 one.
      EXPECT_EQ(viewer->g_nDocWidth, 400);
      EXPECT_EQ(viewer->g_nDocHeight, 400);
    }
  }
}

// A fax of five portrait pages with one page turned: the turned page keeps
// its proportions at once and after the document is shown again, and its
// row keeps the stored picture's size. The single view lays a turned page
// out anew as well.
TEST_F(Edits, ARotatedPageKeepsItsSizeAndIsLaidOutAtOnce) {
  const int w = 172, h = 220;  // a fax page's 1728 x 2200, one tenth
  std::vector<QByteArray> pages(5, encodePage(w, h, 1));
  const std::vector<qint32> ids = archive->addMultipage(pages, true, std::vector<std::pair<int, int>>(5, {w, h}));
  const qint32 other = archive->addPicture(encodePage(300, 200, 24));
  // The painted picture's width over its height, as the page shows it.
  const auto shownRatio = [](const imaging::ImagingControl* c) {
    return c->ImgDestWidth() / c->ImgDestHeight();
  };
  show("MK", ids[0]);
  viewer->MakePageCurrent(viewer->PageTable[2].nControlIndex);
  ASSERT_EQ(viewer->CurrentPageIndex, 2);
  viewer->RotateImage();
  // Page 2 is ids[1]. Turning 172 x 220 gives 220 x 172, hence the swapped h and w from here on.
  EXPECT_EQ(archive->storedImage(ids[1]).size(), QSize(h, w));
  EXPECT_EQ(rowSize(ids[1]), qMakePair(h, w));
  // The first round checks the layout straight after the turn. The end of the loop body shows
  // another document and comes back, so the second round checks what was rebuilt from the stored
  // rows.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "at once" : "shown again");
    EXPECT_EQ(viewer->PageTable[2].nWidth, h);
    EXPECT_EQ(viewer->PageTable[2].nHeight, w);
    for (int page : {1, 2}) {
      SCOPED_TRACE(page);
      const imaging::ImagingControl* c = controlOfPage(page);
      ASSERT_NE(c, nullptr);
      // 220 / 172 is about 1.28 for the turned page and 172 / 220 about 0.78 for an upright one,
      // far enough apart for the tolerance of 0.02.
      const double expected = page == 2 ? double(h) / w : double(w) / h;
      EXPECT_NEAR(shownRatio(c), expected, 0.02);
      // Every page of the strip is drawn at one scale.
      EXPECT_NEAR(std::max(c->ImgDestWidth(), c->ImgDestHeight()) / h,
                  std::max(controlOfPage(1)->ImgDestWidth(), controlOfPage(1)->ImgDestHeight()) / h,
                  0.02);
    }
    // Page 2 is left out because its row was changed; the turn must not touch the rows of its
    // neighbours.
    for (int page : {1, 3, 4, 5}) EXPECT_EQ(rowSize(ids[page - 1]), qMakePair(w, h));
    show("PK", other);
    show("MK", ids[0]);
    viewer->JumpToPage(2);
  }

  const qint32 single = showPicture(w, h, 1);
  viewer->RotateImage();
  EXPECT_EQ(archive->storedImage(single).size(), QSize(h, w));
  EXPECT_EQ(viewer->g_nDocWidth, h);
  EXPECT_EQ(viewer->g_nDocHeight, w);
  EXPECT_NEAR(double(viewer->lMain->width()) / viewer->lMain->height(), double(h) / w, 0.02);
  EXPECT_NEAR(shownRatio(viewer->lMain), double(h) / w, 0.02);
}

TEST_F(Edits, UndoCopyAndCaptionSequence) {
  showPicture();
  const QImage original = shown();
  viewer->InvertImage();
  const QImage once = shown();
  viewer->InvertImage();
  EXPECT_EQ(miUndo->text(), "Undo invert");
  EXPECT_FALSE(miUndo->isEnabled());
  // The copy is the picture before the latest edit, not the first one: after two inversions it
  // holds the once inverted page.
  EXPECT_EQ(viewer->lUndo->image().toQImage(), once);
  EXPECT_NE(once, original);

  viewer->RotateImage();  // keeps the copy and its caption
  EXPECT_EQ(miUndo->text(), "Undo invert");
  EXPECT_EQ(viewer->lUndo->image().toQImage(), once);

  showPicture();  // another document drops it
  EXPECT_EQ(miUndo->text(), "Undo");
  EXPECT_FALSE(miUndo->isEnabled());
  // A handle of 0 means the undo control holds no picture at all, not merely that the menu item
  // was reset.
  EXPECT_EQ(viewer->lUndo->ImgHandle(), 0);

  // With the read-only state on, an edit must not leave an undo copy behind either.
  readOnly = true;
  viewer->SharpenImage();
  EXPECT_EQ(viewer->lUndo->ImgHandle(), 0);
  EXPECT_FALSE(viewer->m_bUndoAvailable);
}

TEST_F(Edits, UndoImageEditPutsTheCopyBackIntoTheViewerAndTheArchive) {
  // One bit per pixel is stored without loss, so the restored page can be compared exactly in the
  // archive too.
  const qint32 id = showPicture(400, 300, 1);
  const QImage original = shown();
  EXPECT_FALSE(viewer->UndoImageEdit());  // no copy yet
  viewer->InvertImage();
  ASSERT_NE(shown(), original);
  EXPECT_TRUE(viewer->UndoImageEdit());
  EXPECT_EQ(shown(), original);
  EXPECT_EQ(archive->storedImage(id), original);
  EXPECT_EQ(viewer->lUndo->ImgHandle(), 0);
  EXPECT_FALSE(viewer->m_bUndoAvailable);
  EXPECT_EQ(miUndo->text(), "Undo");
  EXPECT_FALSE(viewer->UndoImageEdit());  // one step deep
  // The refused second undo must not act as a redo and bring the inverted page back.
  EXPECT_EQ(shown(), original);
}

TEST_F(Edits, NothingHappensWithoutSelectionOrImageOrWhileBusy) {
  const qint32 id = showPicture();
  const QImage before = shown();
  // Each obstacle is set alone and taken back before the next, so no refusal can hide behind
  // another one.
  list.selected = false;
  viewer->InvertImage();
  list.selected = true;
  busy = true;
  viewer->InvertImage();
  viewer->CropToSelection();
  busy = false;
  EXPECT_EQ(shown(), before);
  EXPECT_EQ(sink->saves(), 0);
  // The commands have to turn back before they occupy the program, not merely before they save.
  EXPECT_TRUE(busyCalls.empty());
  // The selection is still there; what is missing now is a picture to turn.
  viewer->DeInitViewer();
  viewer->RotateImage();
  EXPECT_EQ(sink->saves(), 0);
  (void)id;
}

TEST_F(Edits, AnEditTheArchiveRefusedIsReportedAndNothingStaysBusy) {
  const QString connect = archive::connectString(archive::PasswordRole::Version5);
  // A read-only sub database, a missing picture row, a store that throws.
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    const qint32 id = showPicture();
    // Declared outside the branch so that it is still open when the edit writes through it further
    // down.
    dao::Database readOnlySub;
    if (way == 0) {
      readOnlySub = dao::Database::open(archive->subPath(), false, true, connect);
      sink->setDatabase(readOnlySub);
    } else if (way == 1) {
      archive->sub().execute("DELETE FROM Pictures WHERE ID = ?1", {id});
    } else {
      sink->onSave = [] { throw dao::DaoError(3027, "Cannot update. Database is read-only."); };
    }
    MessageBoxAnswerer answerer;
    viewer->DespeckleImage();
    // Both ways of interfering are undone whichever was used, so the next round starts with a
    // working store.
    sink->onSave = nullptr;
    sink->setDatabase(archive->sub());
    // Stops the test here if no box appeared, since the next lines index into the list.
    ASSERT_EQ(answerer.boxes().size(), 1);
    EXPECT_EQ(answerer.boxes()[0].text, "The document was not saved successfully.");
    EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(log.text().contains(QStringLiteral("was not saved")));
    EXPECT_FALSE(busy);
    // After a failure too, the last busy call must free the program and give the focus back.
    EXPECT_EQ(busyCalls.back(), (BusyCall{false, true}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

// The same fixture under its own suite name, so the crop tests are listed and can be run by
// themselves.
class Crop : public Edits {};

TEST_F(Crop, NoLeavesEverythingAndTheQuestionIsAsked) {
  const qint32 id = showPicture();
  viewer->lMain->ImgSetRegionRect(10, 10, 100, 50);
  MessageBoxAnswerer answerer({QMessageBox::No});
  viewer->CropToSelection();
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].title, "Replace?");
  EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Question);
  EXPECT_EQ(answerer.boxes()[0].buttons, QMessageBox::Yes | QMessageBox::No);
  // Either line ending in front of the warning is accepted.
  EXPECT_TRUE(answerer.boxes()[0].text.contains("current selection?\nWARNING") ||
              answerer.boxes()[0].text.contains("current selection?\r\nWARNING"));
  EXPECT_EQ(shown().size(), QSize(400, 300));
  // A declined crop keeps the selection as well, so the user can adjust it and try again.
  EXPECT_TRUE(viewer->lMain->ImgRegionExists());
  EXPECT_EQ(sink->saves(), 0);
  EXPECT_TRUE(busyCalls.empty());
  (void)id;
}

TEST_F(Crop, RegionsTable) {
  // The region is clipped to the 400 x 300 page: one starting at 300, 250 leaves 400 - 300 = 100
  // by 300 - 250 = 50. A side of one pixel is refused, and two by two is the smallest size shown
  // to work.
  const struct {
    const char* name;
    QRect region;
    QSize cut;  // empty: nothing is cut
  } cases[] = {
      {"inside", {20, 30, 200, 100}, {200, 100}},
      {"partly outside", {300, 250, 500, 500}, {100, 50}},
      {"one pixel wide", {20, 30, 1, 100}, {}},
      {"one pixel high", {20, 30, 100, 1}, {}},
      {"two by two", {20, 30, 2, 2}, {2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const qint32 id = showPicture();
    viewer->lMain->ImgSetRegionRect(c.region.x(), c.region.y(), c.region.width(),
                                    c.region.height());
    MessageBoxAnswerer answerer({QMessageBox::Yes});
    // Taken after the picture was shown, so that only loads caused by the crop would count.
    const int loads = pictures->loads();
    viewer->CropToSelection();
    EXPECT_EQ(pictures->loads(), loads);  // laid out again, not loaded again
    EXPECT_FALSE(busy);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_NE(window->cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(viewer->m_bViewerVisible);
    EXPECT_TRUE(viewer->lMain->isVisible());
    // A default QSize is empty, which marks the rows where page, selection and archive must stay
    // as they were although the question was answered with Yes.
    if (c.cut.isEmpty()) {
      EXPECT_EQ(shown().size(), QSize(400, 300));
      EXPECT_TRUE(viewer->lMain->ImgRegionExists());
      EXPECT_EQ(archive->storedImage(id).size(), QSize(400, 300));
    } else {
      EXPECT_EQ(shown().size(), c.cut);
      EXPECT_EQ(archive->storedImage(id).size(), c.cut);
      EXPECT_FALSE(viewer->lMain->ImgRegionExists());
      EXPECT_EQ(miUndo->text(), "Undo crop");
      EXPECT_EQ(viewer->lUndo->image().width(), 400);  // the copy survived the new layout
      EXPECT_EQ(viewer->g_nDocWidth, c.cut.width());   // laid out at the new size
      EXPECT_EQ(viewer->lMain->width(), c.cut.width());
    }
  }
}

TEST_F(Crop, PagesWiderThanSixteenBitsAreCutWhereAsked) {
  const qint32 id = showPicture(40000, 40, 1);
  // 33000 lies beyond 32767 and would wrap to -32536 in a signed 16-bit coordinate. The region
  // ends at 35000, inside the page, so nothing is clipped and the cut keeps its full 2000 x 20.
  viewer->lMain->ImgSetRegionRect(33000, 5, 2000, 20);
  MessageBoxAnswerer answerer({QMessageBox::Yes});
  viewer->CropToSelection();
  const QImage stored = archive->storedImage(id);
  ASSERT_EQ(stored.size(), QSize(2000, 20));
  EXPECT_EQ(stored, shown());
}

TEST_F(Crop, MultipageViewCutsThePageControlAndStoresItsSize) {
  const std::vector<qint32> ids = archive->addMultipage(
      {encodePage(400, 300, 8), encodePage(400, 300, 8)}, true, {{400, 300}, {400, 300}});
  show("MK", ids[0]);
  imaging::ImagingControl* page = controlOfPage(1);
  ASSERT_NE(page, nullptr);
  // The selection is made on the page's own control, not on lMain, so the crop has to find it
  // there.
  page->ImgSetRegionRect(10, 20, 120, 80);
  MessageBoxAnswerer answerer({QMessageBox::Yes});
  viewer->CropToSelection();
  EXPECT_EQ(page->image().width(), 120);
  EXPECT_EQ(page->image().height(), 80);
  EXPECT_FALSE(page->ImgRegionExists());
  EXPECT_EQ(archive->storedImage(ids[0]).size(), QSize(120, 80));
  // The cropped page's row follows its new picture size, while the other page's row keeps its own.
  EXPECT_EQ(rowSize(ids[0]), qMakePair(120, 80));
  EXPECT_EQ(rowSize(ids[1]), qMakePair(400, 300));
}

}  // namespace
}  // namespace viewertest
