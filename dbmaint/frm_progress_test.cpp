// The progress window: its arithmetic in a table, the window itself with
// real widgets and key presses.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "dbmaint/frm_progress.h"
#include "dbmaint/progress_times.h"
#include "dbmaint/tools.h"
#include "dbmaint/twips_geometry.h"
#include "foundations/lanuage.h"

namespace {

using dbmaint::frmProgress;
using dbmaint::ProgressTimes::Left;
using namespace std::chrono_literals;

// A value halfway between two integers goes to the even one, so 1.5 and 2.5 both give 2, while
// 2.51 is past the half and gives 3. Values beyond 32 bits are capped: 1e12 gives INT32_MAX.
TEST(ProgressTimes, RoundsHalvesToEven) {
  const struct {
    double value;
    std::int32_t rounded;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {2.51, 3}, {-0.5, 0}, {-1.5, -2}, {1e12, INT32_MAX}};
  for (const auto& c : cases) EXPECT_EQ(dbmaint::ProgressTimes::RoundHalfEven(c.value), c.rounded) << c.value;
}

// An estimate is total * elapsed / number - elapsed: document 6 of 10 after 12 seconds gives 20 -
// 12 = 8. Without the timer, the rows from document 4 on are estimated at multiples of three and
// otherwise keep the shown text; with the timer, document 4 is estimated too.
TEST(ProgressTimes, RemainingTimeByDocumentAndTimer) {
  const struct {
    std::int32_t number, total, elapsed;
    bool timer;
    Left what;
    std::int32_t seconds;
  } cases[] = {
      {1, 10, 0, false, Left::Unknown, 0},  {3, 10, 9, true, Left::Unknown, 0},
      {4, 10, 3, true, Left::Unknown, 0},   {4, 10, 4, false, Left::Keep, 0},
      {4, 10, 4, true, Left::Estimate, 6},  {5, 10, 1, false, Left::Keep, 0},
      {6, 10, 12, false, Left::Estimate, 8}, {7, 10, 14, false, Left::Keep, 0},
      {8, 10, 16, false, Left::Keep, 0},    {9, 10, 18, false, Left::Estimate, 2},
      // Past the total the estimate goes negative (shown as "???").
      {12, 10, 12, false, Left::Estimate, -2},
      // 3 * 1 / 6 - 1 = -0.5: halves to even.
      {6, 3, 1, false, Left::Estimate, 0},
  };
  for (const auto& c : cases) {
    const auto r = dbmaint::ProgressTimes::RemainingTime(c.number, c.total, c.elapsed, c.timer);
    EXPECT_EQ(int(r.what), int(c.what)) << c.number << " " << c.elapsed;
    // Seconds mean something only for an estimate; the zeros in the Unknown and Keep rows are not
    // compared.
    if (c.what == Left::Estimate) {
      EXPECT_EQ(r.seconds, c.seconds) << c.number;
    }
  }
}

class FrmProgressTest : public ::testing::Test {
 protected:
  // Expected texts are built from the same resource templates as the labels, so the tests do not
  // depend on their wording.
  QString left(const QString& text) { return Lanuage::FormatText(dbmaint::Tools::LoadResString(64), {text}); }
  QString elapsed(const QString& text) { return Lanuage::FormatText(dbmaint::Tools::LoadResString(65), {text}); }
  // Built anew for each test, so a width widened in one test cannot reach the next.
  frmProgress w_;
};

TEST_F(FrmProgressTest, InitialStateAndWidths) {
  EXPECT_EQ(w_.windowTitle(), dbmaint::Tools::LoadResString(61));
  EXPECT_FALSE(w_.TimedUpdate->isActive());
  EXPECT_EQ(w_.TimedUpdate->interval(), 1000);
  w_.SetInitial(10, 100, false, frmProgress::Clock::now());
  EXPECT_EQ(w_.width(), dbmaint::pxX(5970));
  EXPECT_EQ(w_.lblTimeElapsed->text(), elapsed("0:00"));
  EXPECT_EQ(w_.lblTimeLeft->text(), left(""));
  // The document's own bar starts full, not empty.
  EXPECT_EQ(w_.ProgressBar1->value(), w_.ProgressBar1->maximum());
  EXPECT_EQ(w_.lblProgress2->text(), Lanuage::FormatText(w_.m_sLblProgress2, {0, 10}));
  EXPECT_TRUE(w_.lProgress->isHidden());
  w_.SetInitial(10, 100, true, frmProgress::Clock::now());
  EXPECT_EQ(w_.width(), dbmaint::pxX(8985));
  // A later run without the document view keeps the width.
  w_.SetInitial(5, 5, false, frmProgress::Clock::now());
  EXPECT_EQ(w_.width(), dbmaint::pxX(8985));
  EXPECT_TRUE(w_.lProgress->isHidden());
  // A new window given the same arguments comes out narrow, so the width kept above stems from the
  // earlier run.
  frmProgress fresh;
  fresh.SetInitial(5, 5, false, frmProgress::Clock::now());
  EXPECT_EQ(fresh.width(), dbmaint::pxX(5970));
}

TEST_F(FrmProgressTest, BarCappedTotalNeverBelowTheNumber) {
  w_.SetInitial(10, 100, false, frmProgress::Clock::now());
  // QProgressBar ignores a value outside its range, so without the cap 120 would leave the bar
  // where it was instead of full.
  w_.SetProgress(120, 1, "Letter");
  EXPECT_EQ(w_.ProgressBar2->value(), 100);
  EXPECT_EQ(w_.lblProgress1->text(), Lanuage::FormatText(w_.m_sLblProgress1, {"Letter"}));
  // Document 12 of a run announced as 10 raises the shown total to 12.
  w_.SetProgress(50, 12, "Late");
  EXPECT_EQ(w_.ProgressBar2->value(), 50);
  EXPECT_EQ(w_.lblProgress2->text(), Lanuage::FormatText(w_.m_sLblProgress2, {12, 12}));
}

TEST_F(FrmProgressTest, TimesFromAMonotonicStart) {
  // The seconds the window counted when it last showed its times: the run
  // started an hour ago, and a busy machine may add a few more.
  const auto shownElapsed = [this] {
    // The label gives only text, so each second from 3600 to 4199 is formatted until one matches.
    for (std::int32_t e = 3600; e < 3600 + 600; ++e)
      if (w_.lblTimeElapsed->text() == elapsed(dbmaint::Tools::FormatSeconds(e))) return e;
    ADD_FAILURE() << "elapsed shown: " << w_.lblTimeElapsed->text().toStdString();
    return std::int32_t{3600};
  };
  // The same sum as RemainingTime for a total of 100, worked out from the elapsed seconds actually
  // shown.
  const auto estimate = [](std::int32_t number, std::int32_t e) {
    return dbmaint::Tools::FormatSeconds(dbmaint::ProgressTimes::RoundHalfEven(100.0 * e / number - e));
  };
  // An hour into the run.
  w_.SetInitial(100, 100, false, frmProgress::Clock::now() - 3600s);
  w_.SetProgress(1, 1, "a");
  EXPECT_GE(shownElapsed(), 3600);  // an hour, and what a busy machine added
  EXPECT_EQ(w_.lblTimeLeft->text(), left("???"));
  w_.SetProgress(6, 6, "f");
  // 100 * elapsed / 6 - elapsed seconds: 56400 when no time passed meanwhile.
  const std::int32_t atSix = shownElapsed();
  EXPECT_EQ(w_.lblTimeLeft->text(), left(estimate(6, atSix)));
  // Seven is no multiple of three and the timer is not running, so the text still holds the
  // estimate made at six. That is why atSix was read before this call.
  w_.SetProgress(7, 7, "g");
  EXPECT_EQ(w_.lblTimeLeft->text(), left(estimate(6, atSix)));
  // With the timer active, UpdateTimes must estimate at seven as well. It is called directly
  // because no event loop runs here to deliver a timeout.
  w_.TimedUpdate->start();
  w_.UpdateTimes();
  EXPECT_EQ(w_.lblTimeLeft->text(), left(estimate(7, shownElapsed())));
  w_.TimedUpdate->stop();
  // A run of two documents never leaves "???".
  w_.SetInitial(2, 2, false, frmProgress::Clock::now() - 100s);
  // Numbers 1 and 2 are too early for an estimate, however long the run has lasted.
  w_.SetProgress(1, 1, "a");
  w_.SetProgress(2, 2, "b");
  EXPECT_EQ(w_.lblTimeLeft->text(), left("???"));
}

TEST_F(FrmProgressTest, CancelAndEscapeOnlyHide) {
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "escape" : "cancel");
    w_.SetInitial(3, 3, false, frmProgress::Clock::now());
    w_.show();
    // The window must really be up first, or the check below that it is not visible would pass
    // without the key or click doing anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w_));
    if (escape) {
      QTest::keyClick(&w_, Qt::Key_Escape);
    } else {
      QTest::mouseClick(w_.cmdCancel, Qt::LeftButton);
    }
    EXPECT_FALSE(w_.isVisible());
    // Still loaded and usable by the next caller.
    w_.SetProgress(1, 1, "x");
    EXPECT_EQ(w_.ProgressBar2->value(), 1);
  }
}

TEST_F(FrmProgressTest, ThumbnailFitsAndCentresRightOfTheSeparator) {
  // The page is twice as wide as it is high, so the width limits the fit and the picture fills the
  // full 2575 twips.
  w_.SetInitial(1, 1, true, frmProgress::Clock::now());
  QImage page(1000, 500, QImage::Format_Grayscale8);
  page.fill(128);
  w_.ShowThumbnail(page);
  EXPECT_FALSE(w_.lProgress->isHidden());
  const QSize shown = w_.lProgress->pixmap().size();
  EXPECT_EQ(shown.width(), dbmaint::pxX(2575));
  // The label is two pixels larger than its picture in both directions.
  EXPECT_EQ(w_.lProgress->size(), shown + QSize(2, 2));
  EXPECT_GT(w_.lProgress->x(), w_.Sep1->x());
  // Compares the gap from the separator to the label with the gap from the label to the window's
  // edge. QRect::right() is x + width - 1, hence the extra 1; the tolerance of 2 absorbs rounding.
  EXPECT_NEAR(w_.lProgress->x() - w_.Sep1->x(), w_.width() - w_.lProgress->geometry().right() - 1, 2);
  // A null image hides the label, so the previous page does not stay on show.
  w_.ShowThumbnail(QImage());
  EXPECT_TRUE(w_.lProgress->isHidden());
}

}  // namespace
