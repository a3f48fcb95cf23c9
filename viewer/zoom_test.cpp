// Zoom modes, the zoom box and its menu, the zoom commands and the layout.

#include <QMenu>
#include <QToolButton>
#include <functional>

#include "viewer/testing/viewer_fixture.h"
#include "viewer/viewer_math.h"

namespace viewertest {
namespace {

class Zoom : public ViewerFixture {
 protected:
  // Stores a picture of the given size and shows it as a single page, so lMain is the control to
  // measure.
  qint32 showPicture(int w = 400, int h = 300) {
    const qint32 id = archive->addPicture(encodePage(w, h, 24));
    show("PK", id);
    return id;
  }
  // Goes through real key events, since setText would not emit textEdited. Ctrl+A and Delete empty
  // the box first, so an empty text really leaves it empty when Return applies it.
  void type(const QString& text) {
    viewer->Zoom().cmbZoom->setFocus();
    QTest::keyClick(viewer->Zoom().cmbZoom, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(viewer->Zoom().cmbZoom, Qt::Key_Delete);
    QTest::keyClicks(viewer->Zoom().cmbZoom, text);
    QTest::keyClick(viewer->Zoom().cmbZoom, Qt::Key_Return);
  }
  // Returns the item numbers in rising order; the separator, item 9, is not checkable and so never
  // appears.
  std::vector<int> checkedItems() const {
    std::vector<int> out;
    for (int i = 1; i <= 11; ++i)
      if (viewer->Zoom().miZoom[i]->isChecked()) out.push_back(i);
    return out;
  }
};

TEST_F(Zoom, TypedZoomTable) {
  showPicture();
  const struct {
    const char* typed;
    double zoom;
    const char* box;
  } cases[] = {
      {"150", 150, "150 %"}, {"abc", 100, "100 %"}, {"700", 500, "500 %"},
      {"", 100, "100 %"},    {"-5", 10, "10 %"},    {"99999999", 500, "500 %"},
      {"0", 10, "10 %"},     {"25 %", 25, "25 %"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Pressed again for every row, so that its release below is the work of this row's input.
    fitPage->setChecked(true);
    type(c.typed);
    EXPECT_FALSE(fitPage->isChecked());  // typing releases the fit buttons
    EXPECT_EQ(viewer->Zoom().g_sngZoom, c.zoom);
    EXPECT_EQ(viewer->Zoom().cmbZoom->text(), c.box);
    // The picture is 400 wide: 150 % gives 600, 25 % gives 100, and "700", held at 500 %, gives
    // 2000.
    EXPECT_EQ(viewer->lMain->width(), viewer::roundEven(400 * c.zoom / 100));
  }
}

TEST_F(Zoom, MenuCheckMarksAndPlace) {
  showPicture();
  // The button starts hidden, so it gets a place in the test window and is shown before it can be
  // clicked.
  viewer->Zoom().ToolbarDropDown->setParent(window.get());
  viewer->Zoom().ToolbarDropDown->setGeometry(690, 100, 10, 24);
  viewer->Zoom().ToolbarDropDown->show();
  const struct {
    bool fitPage, fitWidth;
    const char* box;
    std::vector<int> checked;
  } cases[] = {
      {true, false, "100 %", {10}}, {false, true, "100 %", {11}}, {false, false, "100 %", {5}},
      {false, false, "150 %", {}},  {false, false, "10 %", {8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    fitPage->setChecked(c.fitPage);
    fitWidth->setChecked(c.fitWidth);
    viewer->Zoom().cmbZoom->setText(c.box);
    QTest::mouseClick(viewer->Zoom().ToolbarDropDown, Qt::LeftButton);
    // Fit modes mark item 10 or 11 although the box says "100 %"; the fit buttons win over the
    // text. 150 % is not on the menu, so nothing is marked.
    EXPECT_EQ(checkedItems(), c.checked);
    EXPECT_FALSE(viewer->Zoom().ToolbarDropDown->isChecked());
    ASSERT_TRUE(viewer->Zoom().miZoomMain->isVisible());
    const QPoint boxBottomLeft = viewer->Zoom().cmbZoom->mapToGlobal(QPoint(0, viewer->Zoom().cmbZoom->height()));
    EXPECT_EQ(viewer->Zoom().miZoomMain->pos(), boxBottomLeft + QPoint(1, 3));
    // Closed again so that the visibility check of the next row proves a new opening.
    viewer->Zoom().miZoomMain->hide();
  }
}

TEST_F(Zoom, MenuItemsAndCommands) {
  showPicture();
  viewer->Zoom().miZoom[3]->trigger();
  EXPECT_EQ(viewer->Zoom().cmbZoom->text(), "300 %");
  EXPECT_EQ(viewer->Zoom().g_sngZoom, 300);
  // Choosing item 10 sets the fit page button and lays out at once, which is why the mode has
  // changed by the next check. Item 11 then has to release that button as well as press its own.
  viewer->Zoom().miZoom[10]->trigger();
  EXPECT_TRUE(fitPage->isChecked());
  EXPECT_EQ(viewer->Zoom().m_nZoomMode, viewer::kFitPage);
  viewer->Zoom().miZoom[11]->trigger();
  EXPECT_FALSE(fitPage->isChecked());
  EXPECT_TRUE(fitWidth->isChecked());
  EXPECT_EQ(viewer->Zoom().m_nZoomMode, viewer::kFitWidth);

  // Fit width is still pressed from item 11, and setText does not release it, so the release
  // checked below comes from the command.
  viewer->Zoom().cmbZoom->setText("498 %");
  viewer->Zoom().ZoomAction(30, true);
  EXPECT_FALSE(fitWidth->isChecked());
  EXPECT_EQ(viewer->Zoom().cmbZoom->text(), "500 %");
  viewer->Zoom().cmbZoom->setText("13 %");
  viewer->Zoom().ZoomAction(31, true);
  EXPECT_EQ(viewer->Zoom().cmbZoom->text(), "10 %");
  // 13 - 5 would be 8; the lower limit makes it 10, and the layout takes that over as the zoom in
  // force.
  EXPECT_EQ(viewer->Zoom().g_sngZoom, 10);
  // No database: the buttons are released and nothing else happens.
  viewer->Zoom().ZoomAction(30, false);
  EXPECT_EQ(viewer->Zoom().cmbZoom->text(), "10 %");
}

TEST_F(Zoom, FitModesAndBars) {
  // Set before the picture is shown, so the very first layout is already a fit.
  fitPage->setChecked(true);
  showPicture(400, 2000);
  EXPECT_FALSE(viewer->CSb->Visible(0));
  EXPECT_FALSE(viewer->CSb->Visible(1));
  EXPECT_EQ(viewer->lMain->height(), 400 - 6);
  // The height decides: 394 of 2000 is 19.7 %, and the box shows it in the form zoomText gives.
  EXPECT_EQ(viewer->Zoom().cmbZoom->text(), viewer::zoomText(394.0 / 2000 * 100));

  const std::vector<qint32> ids = archive->addMultipage(
      {encodePage(100, 200, 8), encodePage(200, 100, 8), encodePage(100, 100, 8)}, false);
  show("MK", ids[0]);
  EXPECT_TRUE(viewer->CSb->Visible(1));
  EXPECT_FALSE(viewer->CSb->Visible(0));
  // Width and height are each the largest among the pages, even from different ones: 200 wide from
  // the second page, 200 high from the first.
  EXPECT_EQ(viewer->g_nDocWidth, 200);
  EXPECT_EQ(viewer->g_nDocHeight, 200);
  EXPECT_EQ(viewer->g_nViewHeight, 400 - 6);  // one (the largest) page fits

  fitPage->setChecked(false);
  fitWidth->setChecked(true);
  // ViewerZoom does not listen to the fit buttons, so the layout is asked for directly.
  viewer->UpdateViewerLayout();
  EXPECT_FALSE(viewer->CSb->Visible(0));
  EXPECT_TRUE(viewer->CSb->Visible(1));
  // The strip needs the vertical bar, so the bar's width comes off the 600 available; the single
  // wide picture below needs no bar and gets that width back.
  EXPECT_EQ(viewer->g_nViewWidth, 600 - viewer->CSb->VScrollWidth() + 2 - 6);

  const qint32 wide = archive->addPicture(encodePage(1000, 100, 24));
  show("PK", wide);
  EXPECT_FALSE(viewer->CSb->Visible(1));  // fits the height: the full width
  EXPECT_EQ(viewer->g_nViewWidth, 600 + 2 - 6);
}

// The viewport lies partly outside its container (its frame hidden): a
// fitted page must still show whole there, its top edge included.
TEST_F(Zoom, FitPageShowsThePageWhole) {
  fitPage->setChecked(true);
  const struct {
    const char* name;
    std::vector<QSize> pages;
  } cases[] = {
      {"tall page", {{400, 2000}}},
      {"wide page", {{1000, 100}}},
      {"five-page fax", std::vector<QSize>(5, QSize(1728, 2200))},
      {"mixed pages", {{100, 200}, {200, 100}, {100, 100}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<QByteArray> encoded;
    for (const QSize& size : c.pages) encoded.push_back(encodePage(size.width(), size.height(), 8));
    // A single page is stored and shown as a picture, several as a multipage document opened by
    // its first id; the control to measure differs in the same way.
    const qint32 id = c.pages.size() == 1 ? archive->addPicture(encoded[0])
                                          : archive->addMultipage(encoded, false)[0];
    show(c.pages.size() == 1 ? "PK" : "MK", id);
    const imaging::ImagingControl* page = c.pages.size() == 1 ? viewer->lMain : controlOfPage(1);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible());
    // What of the container the pages can use: all of it but the bar.
    QRect visible = container->rect();
    // The bar covers the right edge of the container, so a page reaching under it would not count
    // as whole.
    if (viewer->CSb->Visible(1)) visible.setRight(visible.right() - viewer->CSb->VScrollWidth());
    // Measured in the container's coordinates, because a position within the viewport would not
    // reveal a part cut off by the container.
    const QRect shown(page->mapTo(container, QPoint(0, 0)), page->size());
    EXPECT_TRUE(visible.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width()
                                         << "x" << shown.height();
  }
}

TEST_F(Zoom, FitWidthKeepsTheCurrentPageAtTheTop) {
  const QByteArray page = encodePage(60, 100, 24);
  const std::vector<qint32> ids = archive->addMultipage(
      std::vector<QByteArray>(12, page), true, std::vector<std::pair<int, int>>(12, {60, 100}));
  show("MK", ids[0]);
  viewer->JumpToPage(5);
  // Command 33 does not press its button; it lays out only if it finds it pressed.
  fitWidth->setChecked(true);
  viewer->Zoom().ZoomAction(33, true);
  // Pages 60 wide are enlarged to fill the width, so every page's offset in the strip changes.
  // Page 5 stays at the top only if the scroll position is worked out anew.
  EXPECT_GT(viewer->g_nViewHeight, 100);
  EXPECT_EQ(viewer->CurrentPageIndex, 5);
  // One pixel of play allows for rounding of the page positions.
  EXPECT_LE(std::abs(controlOfPage(5)->y() - viewer::kViewPortInset), 1);
}

TEST_F(Zoom, DocumentWithoutSizeKeepsTheZoom) {
  // Two pages without image data give a document of width 0, so there is nothing to fit to.
  const std::vector<qint32> ids = archive->addMultipage({QByteArray(), QByteArray()}, false);
  fitPage->setChecked(true);
  const double before = viewer->Zoom().g_sngZoom;
  show("MK", ids[0]);
  EXPECT_EQ(viewer->g_nDocWidth, 0);
  // Both fit modes must hand back the previous zoom here, which Layout passes on as oldZoom.
  EXPECT_EQ(viewer->Zoom().g_sngZoom, before);
  fitPage->setChecked(false);
  fitWidth->setChecked(true);
  viewer->UpdateViewerLayout();
  EXPECT_EQ(viewer->Zoom().g_sngZoom, before);
  viewer->JumpToPage(2);
  // Jumping to the second page must not move the bar, as pages without size leave nothing to
  // scroll.
  EXPECT_EQ(viewer->CSb->Value(1), 0);
}

// The viewport is hidden while a zoom change lays it out again: the focus on
// the viewport (a strip's pages hand theirs to it) or on the single page
// stays where it was, so the next key (Ctrl and + again, Delete) reaches the
// same place.
TEST_F(Zoom, FocusStaysWhereItWasInTheViewerAcrossAZoomChange) {
  const QByteArray page = encodePage(60, 100, 24);
  const std::vector<qint32> ids = archive->addMultipage(
      std::vector<QByteArray>(5, page), true, std::vector<std::pair<int, int>>(5, {60, 100}));
  const qint32 single = archive->addPicture(page);
  const struct {
    const char* what;
    const char* key;
    qint32 id;
    std::function<QWidget*()> focused;
  } cases[] = {
      {"the viewport", "MK", ids[0], [this] { return viewer->picViewPort; }},
      {"the single page", "PK", single, [this] { return viewer->lMain; }},
  };
  // Goes up by 10 before each use, so the rows run at 50 % and 60 % and the second is a real
  // change from the first.
  int percent = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    show(c.key, c.id);
    QWidget* target = c.focused();
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->isVisible());
    // Set after the document is shown, so that the layout done while showing it has no part in the
    // result.
    target->setFocus();
    ASSERT_EQ(window->focusWidget(), target);
    percent += 10;
    viewer->Zoom().cmbZoom->setText(QStringLiteral("%1 %").arg(percent));
    viewer->UpdateViewerLayout();
    EXPECT_EQ(viewer->Zoom().g_sngZoom, percent);
    // isHidden looks at the viewport's own flag, so this fails if the layout hid it and did not
    // show it again.
    EXPECT_FALSE(viewer->picViewPort->isHidden());
    EXPECT_EQ(window->focusWidget(), target);
  }
}

// The reset to 100 applies only while lMain holds no image: the first 40 is lost, the one set
// after ImgCreate stays. The refresh turns repainting back on and leaves the zoom alone.
TEST_F(Zoom, ResetAndRefreshOfTheMainImage) {
  viewer->lMain->setImgSizeMode(0);
  viewer->lMain->setImgZoom(40);
  viewer->ResetZoomIfEmpty();
  EXPECT_EQ(viewer->lMain->ImgZoom(), 100);
  viewer->lMain->ImgCreate(10, 10, 24);
  viewer->lMain->setImgZoom(40);
  viewer->ResetZoomIfEmpty();
  EXPECT_EQ(viewer->lMain->ImgZoom(), 40);
  viewer->lMain->setImgRepaint(false);
  viewer->RefreshMainImage();
  EXPECT_TRUE(viewer->lMain->ImgRepaint());
  EXPECT_EQ(viewer->lMain->ImgZoom(), 40);
}

// Same fixture, but the viewer is told that no resize has taken place yet, the state before its
// first layout.
class ZoomBeforeLayout : public Zoom {
  void configure(viewer::MainViewerNeighbours& n) override {
    n.resizedBefore = [] { return false; };
  }
};

// The image is empty, so ResetZoomIfEmpty would otherwise set 100; before the first layout the 40
// must stay. LoadPicture has to refuse before it reaches the picture source, hence the load count
// of 0 besides the false result.
TEST_F(ZoomBeforeLayout, NothingLoadsOrResetsBeforeTheFirstLayout) {
  const qint32 id = archive->addPicture(encodePage(40, 40, 24));
  viewer->lMain->setImgZoom(40);
  viewer->ResetZoomIfEmpty();
  EXPECT_EQ(viewer->lMain->ImgZoom(), 40);
  EXPECT_FALSE(viewer->LoadPicture(id));
  EXPECT_EQ(pictures->loads(), 0);
}

}  // namespace
}  // namespace viewertest
