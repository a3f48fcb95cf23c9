// Post-it memos of the shown page: loading, the memo command, what is saved
// and when, and what ending a memo deletes.

#include <QMessageBox>
#include <optional>

#include "foundations/test_colour_log.h"
#include "platform/memo/vm_memo_ctl.h"
#include "testsupport/message_box_answerer.h"
#include "viewer/testing/edit_fixture.h"

namespace viewertest {
namespace {

// One row of the Memos table as stored. X and Y are percentages of the page times 10000, so 500000
// is 50 %.
struct MemoRow {
  int x, y, width, height;
  bool expanded;
  QString text;
};

// Memo rows are written and read directly in the archive, while the memo itself is driven through
// its control as a user would. DeInitViewer stands for leaving the page, so tests look at the row
// after it.
class Memos : public EditFixture {
 protected:
  qint32 showPicture(int w = 400, int h = 300) {
    const qint32 id = archive->addPicture(encodePage(w, h, 24));
    show("PK", id);
    return id;
  }
  // The text is a QVariant so that a test can store Null as well as an empty string. Rows have to
  // be in place before show for the page to load them.
  void addRow(qint32 id, int x, int y, int w, int h, bool expanded, const QVariant& text) {
    archive->main().execute(
        "INSERT INTO Memos(ID, X, Y, Width, Height, Expanded, MemoText) VALUES (?1, ?2, ?3, ?4, "
        "?5, ?6, ?7)",
        {id, x, y, w, h, expanded, text});
  }
  // No row gives nullopt, which keeps a deleted memo apart from one saved with an empty text. A
  // Null text reads as an empty string.
  std::optional<MemoRow> row(qint32 id) {
    dao::Recordset rs = archive->main().openRecordset("SELECT * FROM Memos WHERE ID = ?1", {id});
    if (rs.eof()) return std::nullopt;
    return MemoRow{rs.value("X").toInt(),        rs.value("Y").toInt(),
                   rs.value("Width").toInt(),    rs.value("Height").toInt(),
                   rs.value("Expanded").toBool(), rs.value("MemoText").toString()};
  }
  // Fetched anew at each use, because showing a page can change the control. It can be null even
  // when m_oMemo exists.
  memo::VmMemoCtl* ctl() const { return viewer->m_oMemo ? viewer->m_oMemo->Control() : nullptr; }
  // Sends real key events to the editor, so a read-only memo can refuse them.
  void type(memo::VmMemoCtl* c, const QString& text) {
    c->editor()->setFocus();
    QTest::keyClicks(c->editor(), text);
  }
  // Drags the memo by its title strip so that its left edge lands at x.
  void dragTo(memo::VmMemoCtl* c, int x) {
    // Points are relative to the memo. With the memo at 79 and a target of 320 the offset is 241,
    // so the pointer goes from (30, 3) to (271, 3).
    const QPoint from(30, 3);
    const QPoint to = from + QPoint(x - c->x(), 0);
    QTest::mousePress(c, Qt::LeftButton, {}, from);
    // No button of its own, but the left one held: this is how Qt reports a move during a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), c->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(c, &move);
    QTest::mouseRelease(c, Qt::LeftButton, {}, to);
  }
};

// Loads a fractional percentage, then drags the memo to chosen pixels and checks the value that is
// stored when the page is left.
TEST_F(Memos, PercentRoundTripRoundedHalfToEven) {
  const qint32 id = archive->addPicture(encodePage(640, 300, 24));
  addRow(id, 123456, 20000, 150, 100, true, "note");
  show("PK", id);
  ASSERT_NE(ctl(), nullptr);
  EXPECT_DOUBLE_EQ(ctl()->MemoLeftPercent(), 12.3456);
  EXPECT_EQ(ctl()->x(), 79);  // 12.3456 % of 640

  // On a width of 640 one pixel is 0.15625 %, stored as 1562.5. Rounding halves up would give 1563
  // in the second case, while the third gives 4688 either way; the pair tells the two rules apart.
  const struct {
    int left;
    int stored;
  } cases[] = {{320, 500000}, {1, 1562}, {3, 4688}};  // 1562.5 and 4687.5 go to even
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    // Each pass starts from the place the previous one stored, which dragTo allows for by
    // measuring from the memo's present x.
    show("PK", id);
    dragTo(ctl(), c.left);
    viewer->DeInitViewer();
    ASSERT_TRUE(row(id));
    EXPECT_EQ(row(id)->x, c.stored);
    // The drag is level, and 2 % of 300 is exactly 6 pixels, so the stored Y does not drift.
    EXPECT_EQ(row(id)->y, 20000);
    EXPECT_EQ(row(id)->text, "note");
  }
}

// The first command opens a memo, the next ones collapse and expand it. As nothing was typed,
// leaving the page must not create a row.
TEST_F(Memos, CommandOnAPageWithoutMemoOpensAnEmptyOneThatIsNotWrittenUntouched) {
  const qint32 id = showPicture();
  viewer->AddMemo();
  ASSERT_NE(ctl(), nullptr);
  EXPECT_TRUE(ctl()->isVisible());
  EXPECT_TRUE(ctl()->MemoExpanded());
  EXPECT_EQ(ctl()->MemoGetText(), "");
  EXPECT_EQ(ctl()->pos(), QPoint(10, 1));
  EXPECT_EQ(ctl()->parentWidget(), viewer->lMain);
  viewer->AddMemo();
  EXPECT_FALSE(ctl()->MemoExpanded());
  viewer->AddMemo();
  EXPECT_TRUE(ctl()->MemoExpanded());
  viewer->DeInitViewer();
  EXPECT_FALSE(row(id));
}

TEST_F(Memos, TypedTextSurvivesTheCommandTwiceAndACrop) {
  // Typed, then collapsed and expanded again by the command, then left.
  const qint32 a = showPicture();
  viewer->AddMemo();
  type(ctl(), "first");
  // The first call collapses the memo and the second expands it again. The typed text has to come
  // through both.
  viewer->AddMemo();
  viewer->AddMemo();
  EXPECT_EQ(ctl()->MemoGetText(), "first");
  viewer->DeInitViewer();
  ASSERT_TRUE(row(a));
  EXPECT_EQ(row(a)->text, "first");

  // Typed, then the page cut (laid out again on the same row), then left.
  const qint32 b = showPicture();
  viewer->AddMemo();
  type(ctl(), "second");
  viewer->lMain->ImgSetRegionRect(20, 20, 200, 150);
  // Supplies the Yes for the crop's question, so that the test does not wait for a user.
  testsupport::MessageBoxAnswerer answerer({QMessageBox::Yes});
  viewer->CropToSelection();
  // The new width proves that the crop really took place; without it the text check below would
  // say little.
  ASSERT_EQ(viewer->lMain->image().width(), 200);
  ASSERT_NE(ctl(), nullptr);
  EXPECT_EQ(ctl()->MemoGetText(), "second");
  viewer->DeInitViewer();
  ASSERT_TRUE(row(b));
  EXPECT_EQ(row(b)->text, "second");
}

// Loading treats empty and Null text alike. Leaving an emptied memo differs by view: the single
// view keeps the row with an empty text, the multipage view deletes it.
TEST_F(Memos, EmptyTextIsNoMemoAndAnEmptiedMemoEndsAsTheViewLeavesIt) {
  // A row with an empty or Null text shows nothing; the command places a new one.
  const qint32 empty = archive->addPicture(encodePage(400, 300, 24));
  const qint32 null = archive->addPicture(encodePage(400, 300, 24));
  addRow(empty, 0, 0, 100, 100, true, "");
  addRow(null, 0, 0, 100, 100, true, QVariant());
  for (qint32 id : {empty, null}) {
    show("PK", id);
    EXPECT_FALSE(viewer->m_oMemo->HasMemo());
    // Both no control at all and a hidden one are accepted.
    EXPECT_TRUE(ctl() == nullptr || ctl()->isHidden());
    viewer->AddMemo();
    EXPECT_TRUE(viewer->m_oMemo->HasMemo());
    EXPECT_TRUE(ctl()->MemoExpanded());
  }

  // Single view: an emptied memo stays as a row with an empty text.
  const qint32 single = archive->addPicture(encodePage(400, 300, 24));
  addRow(single, 0, 0, 100, 100, true, "gone soon");
  show("PK", single);
  // Emptied by keyboard, as a user would do it, not by setting the text.
  ctl()->editor()->selectAll();
  QTest::keyClick(ctl()->editor(), Qt::Key_Delete);
  viewer->DeInitViewer();
  ASSERT_TRUE(row(single));
  EXPECT_EQ(row(single)->text, "");

  // Multipage view: ending the page's memo deletes the emptied row.
  const std::vector<qint32> ids = archive->addMultipage(
      {encodePage(300, 200, 8), encodePage(300, 200, 8)}, true, {{300, 200}, {300, 200}});
  // The second page's memo is left alone, to show that only the emptied row is deleted.
  addRow(ids[0], 0, 0, 100, 100, true, "page note");
  addRow(ids[1], 0, 0, 100, 100, false, "kept");
  show("MK", ids[0]);
  // PageTable counts from 1, so entry 1 belongs to ids[0].
  memo::VmMemoCtl* pageMemo = viewer->PageTable[1].Memo->Control();
  ASSERT_NE(pageMemo, nullptr);
  pageMemo->editor()->selectAll();
  QTest::keyClick(pageMemo->editor(), Qt::Key_Delete);
  viewer->DeInitViewer();
  EXPECT_FALSE(row(ids[0]));
  ASSERT_TRUE(row(ids[1]));
  EXPECT_EQ(row(ids[1])->text, "kept");
}

TEST_F(Memos, CommandInTheStripActsOnTheCurrentPage) {
  const std::vector<qint32> ids = archive->addMultipage(
      {encodePage(300, 200, 8), encodePage(300, 200, 8)}, true, {{300, 200}, {300, 200}});
  show("MK", ids[0]);
  // MakePageCurrent takes the index of the page's control, not the page number.
  viewer->MakePageCurrent(viewer->PageTable[2].nControlIndex);
  viewer->AddMemo();
  memo::VmMemoCtl* c = viewer->PageTable[2].Memo->Control();
  ASSERT_NE(c, nullptr);
  // In the strip a memo is a child of its own page's control, where the single view uses lMain.
  EXPECT_EQ(c->parentWidget(), controlOfPage(2));
  type(c, "on page two");
  viewer->DeInitViewer();
  // Page 1 must stay without a row: the command went to the current page, not to the one first
  // shown.
  EXPECT_FALSE(row(ids[0]));
  ASSERT_TRUE(row(ids[1]));
  EXPECT_EQ(row(ids[1])->text, "on page two");
  EXPECT_TRUE(row(ids[1])->expanded);
}

TEST_F(Memos, PagesLeavingTheStripKeepTheirMemo) {
  viewer::SetCacheSetting(0);  // pages out of view lose their controls
  // Enough pages for page 1 to be out of view once page 8 is shown.
  std::vector<QByteArray> pages(8, encodePage(300, 200, 8));
  const std::vector<qint32> ids = archive->addMultipage(pages, false);
  show("MK", ids[0]);
  viewer->AddMemo();
  memo::VmMemoCtl* c = viewer->PageTable[1].Memo->Control();
  ASSERT_NE(c, nullptr);
  type(c, "still here");
  viewer->JumpToPage(8);
  // A precondition: if page 1 kept its control, the checks below would prove nothing.
  ASSERT_FALSE(viewer->PageTable[1].bLoaded);
  // The page's Memo object outlives the control. Only Control() turns null.
  EXPECT_EQ(viewer->PageTable[1].Memo->Control(), nullptr);
  ASSERT_TRUE(row(ids[0]));  // saved as it left
  viewer->JumpToPage(1);
  // The earlier pointer belonged to the control that went away, so it must be fetched again.
  c = viewer->PageTable[1].Memo->Control();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->MemoGetText(), "still here");
  EXPECT_EQ(c->parentWidget(), controlOfPage(1));
}

// Rows with positions and sizes far out of range must still give a memo that lies wholly on the
// page, keeps its whole text and can be edited and saved.
TEST_F(Memos, HostileRowsStayOnThePage) {
  const QString big(1 << 20, QChar('m'));  // one line
  const struct {
    const char* name;
    int x, y, w, h;
    QString text;
  } cases[] = {
      {"negative", -5000, -1, 150, 100, "a"},
      {"beyond", 1500000, 2000000000, 150, 100, "b"},
      {"size 0", 100000, 100000, 0, 0, "c"},
      {"huge size", 0, 0, 2000000000, 2000000000, "d"},
      {"a megabyte of text", 10000, 10000, 150, 100, big},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const qint32 id = archive->addPicture(encodePage(400, 300, 24));
    addRow(id, c.x, c.y, c.w, c.h, true, c.text);
    show("PK", id);
    ASSERT_NE(ctl(), nullptr);
    // The memo is a child of lMain, so its geometry and lMain's rect are in the same coordinates.
    EXPECT_TRUE(viewer->lMain->rect().contains(ctl()->geometry())) << ctl()->geometry().x();
    // Comparing lengths keeps a failure from printing a megabyte of text.
    EXPECT_EQ(ctl()->MemoGetText().size(), c.text.size());
    // One typed character changes the memo, so leaving has something to save and the stored text
    // grows by exactly one.
    type(ctl(), "!");
    viewer->DeInitViewer();
    ASSERT_TRUE(row(id));
    EXPECT_EQ(row(id)->text.size(), c.text.size() + 1);
  }
}

TEST_F(Memos, ReadOnlyMemosAndAMissingTable) {
  const qint32 id = archive->addPicture(encodePage(400, 300, 24));
  addRow(id, 0, 0, 150, 100, true, "locked");
  // Set before show, so that the memo is already read-only when it is loaded.
  readOnly = true;
  show("PK", id);
  ASSERT_NE(ctl(), nullptr);
  EXPECT_TRUE(ctl()->MemoReadOnly());
  type(ctl(), "x");
  EXPECT_EQ(ctl()->MemoGetText(), "locked");
  viewer->DeInitViewer();
  EXPECT_EQ(row(id)->text, "locked");
}

// The same fixture over an archive without the Memos table. The inherited addRow and row query
// that table and are of no use here.
class NoMemoTable : public Memos {
 protected:
  bool withMemos() const override { return false; }
};

// With nowhere to store it, the text can only come back from what the viewer kept in memory. Each
// attempt to leave the page tries the save again and warns again.
TEST_F(NoMemoTable, NothingLoadsAndAFailedSaveIsKeptAndSaid) {
  const qint32 id = showPicture();
  EXPECT_FALSE(viewer->m_oMemo->HasMemo());
  viewer->AddMemo();
  type(ctl(), "nowhere to go");
  ColourLog colours;
  testsupport::MessageBoxAnswerer answerer;
  viewer->DeInitViewer();
  ASSERT_EQ(answerer.boxes().size(), 1);
  EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(colours.has(QString("The memo of [%1] was not saved").arg(id), LOG_ERROR));
  show("PK", id);
  ASSERT_TRUE(viewer->m_oMemo->HasMemo());
  EXPECT_EQ(ctl()->MemoGetText(), "nowhere to go");
  // Left again, it is tried again and said again.
  viewer->DeInitViewer();
  // The same answerer is still counting, so two means one box for each attempt.
  EXPECT_EQ(answerer.boxes().size(), 2);
}

// A memo whose save fails is not lost: the page shows it again as it was
// left, and it is saved once the database takes it. Single view and strip.
TEST_F(Memos, AFailedSaveKeepsTheTextSaysSoAndIsSavedLater) {
  const qint32 picture = showPicture();
  const std::vector<qint32> pages = archive->addMultipage(
      {encodePage(300, 200, 8), encodePage(300, 200, 8)}, true, {{300, 200}, {300, 200}});
  // The archive goes away while the page is on show (closed under the
  // viewer), and comes back.
  const auto refuseWrites = [&](bool refuse) { noDatabase = refuse; };
  // id is the page handed to show, page the one whose memo is tested. The strip is opened at its
  // first page, but the memo is written on its second.
  struct Case {
    const char* view;
    QString prefix;
    qint32 id;
    int page;  // 0: the single view's memo
  } cases[] = {{"single", "PK", picture, 0}, {"strip", "MK", pages[0], 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    // pages counts from 0 and PageTable from 1: page 2 is pages[1].
    const qint32 id = c.page == 0 ? c.id : pages[c.page - 1];
    const auto shownMemo = [&]() -> memo::VmMemoCtl* {
      if (c.page == 0) return ctl();
      return viewer->PageTable[c.page].Memo ? viewer->PageTable[c.page].Memo->Control() : nullptr;
    };
    show(c.prefix, c.id);
    if (c.page != 0) viewer->MakePageCurrent(viewer->PageTable[c.page].nControlIndex);
    viewer->AddMemo();
    ASSERT_NE(shownMemo(), nullptr);
    type(shownMemo(), "keep me");
    // Switched on only after the typing, so that the save on leaving is what meets the refusal.
    refuseWrites(true);
    {
      ColourLog colours;
      testsupport::MessageBoxAnswerer answerer;
      viewer->DeInitViewer();
      ASSERT_EQ(answerer.boxes().size(), 1);
      EXPECT_EQ(answerer.boxes()[0].icon, QMessageBox::Warning);
      EXPECT_TRUE(answerer.boxes()[0].text.contains("memo"));
      EXPECT_TRUE(colours.has(QString("The memo of [%1] was not saved").arg(id), LOG_ERROR));
    }
    // row asks the archive directly and so still works while the viewer is refused the database.
    EXPECT_FALSE(row(id));
    // Shown again, the page carries the memo as the user left it.
    refuseWrites(false);
    show(c.prefix, c.id);
    ASSERT_NE(shownMemo(), nullptr);
    EXPECT_EQ(shownMemo()->MemoGetText(), "keep me");
    {
      testsupport::MessageBoxAnswerer answerer;
      viewer->DeInitViewer();
      // A save that succeeds shows no message box.
      EXPECT_TRUE(answerer.boxes().isEmpty());
    }
    ASSERT_TRUE(row(id));
    EXPECT_EQ(row(id)->text, "keep me");
    // Saved once: leaving the page again writes and says nothing.
    show(c.prefix, c.id);
    ASSERT_NE(shownMemo(), nullptr);
    EXPECT_EQ(shownMemo()->MemoGetText(), "keep me");
    testsupport::MessageBoxAnswerer answerer;
    viewer->DeInitViewer();
    EXPECT_TRUE(answerer.boxes().isEmpty());
  }
}

}  // namespace
}  // namespace viewertest
