// The strip of pages: the page cache, the current-page line, jumps, clicks,
// bars and the wheel.

#include <QScrollBar>
#include <QWheelEvent>

#include "viewer/testing/viewer_fixture.h"
#include "viewer/viewer_math.h"

namespace viewertest {
namespace {

// Shows documents of equal pages, so that positions in the strip can be worked out by hand: at 100
// % a page is 100 pixels high and the next one starts 8 pixels further down, which puts page 2 at
// 108.
class Strip : public ViewerFixture {
 protected:
  // n pages of 60 x 100 pixels, sizes stored; shown at 100 %.
  std::vector<qint32> showPages(int n) {
    const QByteArray page = encodePage(60, 100, 24);
    std::vector<QByteArray> pages(size_t(n), page);
    std::vector<std::pair<int, int>> sizes(size_t(n), {60, 100});
    const std::vector<qint32> ids = archive->addMultipage(pages, true, sizes);
    pictures->reset();
    show("MK", ids[0]);
    return ids;
  }
  // Sets the vertical bar to the value that shows strip pixel `offset` at the top.
  void scrollTo(long long offset) {
    const long long range = viewer::stripRange(viewer->g_nViewHeight, viewer->g_nPageCount,
                                               viewer->picViewPort->height());
    // Takes the lowest bar value whose offset reaches the one wanted.
    for (int v = 0; v <= viewer::kScrollMax; ++v) {
      if (viewer::scrollOffset(v, viewer::kScrollMax, range, 0) >= offset) {
        viewer->CSb->SetValue(1, v);
        // One step of the bar can cover several pixels, so the value found may overshoot. The
        // check reports that, but it leaves only this helper; the calling test goes on.
        ASSERT_EQ(viewer::scrollOffset(v, viewer::kScrollMax, range, 0), offset);
        return;
      }
    }
    FAIL() << "offset " << offset << " out of range " << range;
  }
};

TEST_F(Strip, CacheOfTwentyKeepsPageOneAndTheTwentyBehind) {
  const std::vector<qint32> ids = showPages(45);
  ASSERT_TRUE(viewer->CSb->Visible(1));
  // Goes page by page so that the pages on the way are loaded and the cache has something to drop.
  for (int page = 2; page <= 40; ++page) viewer->JumpToPage(page);
  EXPECT_EQ(viewer->CurrentPageIndex, 40);
  const std::vector<int> with = pagesWithControls();
  EXPECT_EQ(with.front(), 1);
  // The current page 40 less the cache of 20.
  EXPECT_EQ(with[1], 20);      // 2 to 19 unloaded
  EXPECT_EQ(with.back(), 43);  // the pages in view from page 40
  // Page 1 and the 24 pages from 20 to 43.
  EXPECT_EQ(int(with.size()), 1 + 24);
  EXPECT_LE(viewer->LoadedPageControls(), 4 + 1 + 20 + 1);

  // Back up: pages ahead of the current one beyond the cache go.
  for (int page = 39; page >= 10; --page) viewer->JumpToPage(page);
  // From page 10 the cache reaches 20 pages ahead, to page 30; page 1 stays as before.
  for (int p : pagesWithControls()) EXPECT_TRUE(p == 1 || (p >= 10 && p <= 30)) << p;
}

TEST_F(Strip, PagesJumpedOverAreNeverLoaded) {
  const std::vector<qint32> ids = showPages(45);
  viewer->JumpToPage(40);
  // Starts at 5 because the opening view may load the first pages. The list of ids counts from 0,
  // so page p is ids[p - 1].
  for (int p = 5; p < 40; ++p)
    EXPECT_EQ(std::count(pictures->loaded().begin(), pictures->loaded().end(), ids[p - 1]), 0) << p;
  EXPECT_EQ(viewer->CurrentPageIndex, 40);
  EXPECT_EQ(status, "Page 40/45");
}

TEST_F(Strip, CacheOffUnloadsAtOnceExceptInAResizePass) {
  viewer::SetCacheSetting(0);
  showPages(20);
  viewer->JumpToPage(10);
  ASSERT_EQ(viewer->CurrentPageIndex, 10);
  EXPECT_FALSE(viewer->PageTable[1].bLoaded);
  ASSERT_TRUE(viewer->lPage[0]);
  EXPECT_EQ(viewer->lPage[0]->ImgHandle(), 0);  // page 1 keeps element 0, not its image
  const std::vector<int> with = pagesWithControls();
  // With no cache just the four pages in view, 10 to 13, keep a control; even page 1 is missing
  // from the list.
  EXPECT_EQ(with.front(), 10);
  EXPECT_EQ(with.back(), 13);

  // A zoom change is a resize pass: pages that leave the view are hidden only.
  viewer->Zoom().cmbZoom->setText("200 %");
  viewer->UpdateViewerLayout();
  // Pages are now twice as high, so fewer fit and some that were in view leave it.
  ASSERT_EQ(viewer->g_nViewHeight, 200);
  int hiddenLoaded = 0;
  for (int p = 1; p <= 20; ++p) {
    const viewer::PageRecord& r = viewer->PageTable[p];
    if (r.bLoaded && !r.bVisible) {
      ++hiddenLoaded;
      ASSERT_NE(controlOfPage(p), nullptr);
      EXPECT_TRUE(controlOfPage(p)->isHidden());
    }
  }
  // Without this the loop could pass without having met a hidden page that is still loaded.
  EXPECT_GT(hiddenLoaded, 0);
  // The next scroll pass unloads them.
  viewer->CSb_Change(1);
  for (int p = 1; p <= 20; ++p)
    EXPECT_EQ(viewer->PageTable[p].bLoaded, viewer->PageTable[p].bVisible) << p;
}

TEST_F(Strip, NegativeAndHugeCacheSizes) {
  // A negative size switches the cache off, as 0 does.
  viewer::SetCacheSetting(-7);
  EXPECT_FALSE(g_bCacheEnabled);
  showPages(12);
  viewer->JumpToPage(9);
  EXPECT_FALSE(viewer->PageTable[2].bLoaded);
  // This size does not fit in 32 bits. It must act as a very large cache, so all 12 pages stay
  // loaded.
  viewer::SetCacheSetting(10000000000LL);
  EXPECT_TRUE(g_bCacheEnabled);
  for (int page = 1; page <= 12; ++page) viewer->JumpToPage(page);
  EXPECT_EQ(loadedPages(), 12);
}

TEST_F(Strip, HalfHeightLineChoosesTheCurrentPage) {
  showPages(10);
  // The line that chooses the current page lies half a page height, 50 pixels, below the top of
  // the view.
  ASSERT_EQ(viewer->g_nHalfView, 50);
  EXPECT_EQ(viewer->CurrentPageIndex, 1);
  scrollTo(53);  // the line at 103 falls into the gap after page 1
  EXPECT_EQ(viewer->CurrentPageIndex, 1);
  scrollTo(60);  // 110: page 2
  EXPECT_EQ(viewer->CurrentPageIndex, 2);
  EXPECT_EQ(status, "Page 2/10");
  scrollTo(53);
  // The same offset gave page 1 above. In the gap the current page is kept, so the result depends
  // on the side the scroll came from.
  EXPECT_EQ(viewer->CurrentPageIndex, 2);  // stays inside the gap
  EXPECT_EQ(controlOfPage(2)->ImgBorderColour(), QColor(255, 0, 0));
  EXPECT_EQ(controlOfPage(1)->ImgBorderColour(), QColor(0, 0, 0));
  EXPECT_EQ(controlOfPage(2)->geometry().top(), 108 - 53 + viewer::kViewPortInset);
}

TEST_F(Strip, ShortStripIsCentredWithoutBar) {
  showPages(2);
  EXPECT_FALSE(viewer->CSb->Visible(1));
  const long long range = viewer::stripRange(100, 2, viewer->picViewPort->height());
  // A negative range means that the strip is shorter than the view port. Half of the spare height
  // goes above page 1: a range of -200 would place it at 100 plus the inset.
  ASSERT_LT(range, 0);
  EXPECT_EQ(controlOfPage(1)->geometry().top(),
            viewer::roundEven(-range / 2.0) + viewer::kViewPortInset);
  EXPECT_EQ(viewer->CurrentPageIndex, 1);
  EXPECT_EQ(viewer->g_nHalfView, 50);
  // The bar's value stays inside 0..Max whatever is asked.
  viewer->CSb->SetValue(1, 99999);
  EXPECT_EQ(viewer->CSb->Value(1), viewer->CSb->Max(1));
  viewer->CSb->SetValue(1, -4);
  EXPECT_EQ(viewer->CSb->Value(1), 0);
}

TEST_F(Strip, JumpToPageOutsideTheDocumentDoesNothing) {
  showPages(12);
  viewer->JumpToPage(3);
  EXPECT_EQ(viewer->CurrentPageIndex, 3);
  EXPECT_EQ(status, "Page 3/12");
  const int value = viewer->CSb->Value(1);
  // 13 is one past the last page; 4294967299 is 2^32 + 3, more than 32 bits hold.
  for (long long page : {0LL, -1LL, 13LL, 4294967299LL}) {
    viewer->JumpToPage(page);
    EXPECT_EQ(viewer->CurrentPageIndex, 3);
    EXPECT_EQ(viewer->CSb->Value(1), value);
  }
}

TEST_F(Strip, ClickMakesAPageCurrentWithoutScrolling) {
  showPages(10);
  imaging::ImagingControl* second = controlOfPage(2);
  ASSERT_NE(second, nullptr);
  // Page 2 is already in view, so the click has no reason to move the bar; the value is compared
  // afterwards.
  const int value = viewer->CSb->Value(1);
  QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(viewer->CurrentPageIndex, 2);
  EXPECT_EQ(status, "Page 2/10");
  EXPECT_EQ(second->ImgBorderColour(), QColor(255, 0, 0));
  EXPECT_EQ(controlOfPage(1)->ImgBorderColour(), QColor(0, 0, 0));
  EXPECT_EQ(viewer->CSb->Value(1), value);
  EXPECT_EQ(window->focusWidget(), viewer->picViewPort);
  // The current page again: only the focus.
  fitPage->setFocus();
  // Focus and status are changed first so that the effect of the second click shows: the focus
  // must come back, while the status must stay empty.
  status.clear();
  QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(status, "");
  EXPECT_EQ(window->focusWidget(), viewer->picViewPort);
}

TEST_F(Strip, WheelAndBarsScrollTheStrip) {
  showPages(30);
  const int before = viewer->CSb->Value(1);
  for (int notch = 0; notch < 20; ++notch) {
    // An angle of -120 is one notch down. The event goes to the container, not to the bar.
    QWheelEvent wheel(QPointF(100, 100), container->mapToGlobal(QPointF(100, 100)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(container, &wheel);
  }
  EXPECT_GT(viewer->CSb->Value(1), before);
  EXPECT_GT(viewer->CurrentPageIndex, 1);

  auto* bar = container->findChild<QScrollBar*>("vScroll");
  ASSERT_NE(bar, nullptr);
  const int page = viewer->CurrentPageIndex;
  // Works the scroll bar widget itself, as a user would, so the change has to reach the viewer
  // through the bar's signals and not through a call on CSb.
  for (int i = 0; i < 5; ++i) bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_GT(viewer->CurrentPageIndex, page);
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  // The end of the bar must bring the last page into view, and so load it.
  EXPECT_TRUE(viewer->PageTable[30].bLoaded);
}

}  // namespace
}  // namespace viewertest
