// The mouse on the shown page: modifiers, the memo icon, the pop-up's
// entries, the region's bookkeeping and zoom to the selection.

#include "platform/ui/twips.h"
#include "testsupport/mouse_buttons.h"
#include "viewer/testing/edit_fixture.h"
#include "viewer/viewer_math.h"

namespace viewertest {
namespace {

// How far from the viewport's middle a zoomed rectangle's centre may land.
constexpr int kSlack = 6;

// Tests send Qt mouse events to the page's control or call lMain_MouseDown directly. The fixture's
// flags and counters, such as busy, ocrReady, popUps and ocrRuns, set the conditions and record
// what the viewer did.
class Mouse : public EditFixture {
 protected:
  qint32 showPicture(int w = 400, int h = 300) {
    const qint32 id = archive->addPicture(encodePage(w, h, 24));
    show("PK", id);
    return id;
  }
  // A press and a release with no move between them: the release point alone fixes the far corner
  // of the region.
  static void draw(QWidget* control, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
    QTest::mousePress(control, Qt::LeftButton, mods, from);
    QTest::mouseRelease(control, Qt::LeftButton, mods, to);
  }
  // Where an image point of a control lies in the viewport.
  QPoint inViewPort(imaging::ImagingControl* c, double x, double y) const {
    // The conversion leaves its result in ImgConvertedX and ImgConvertedY, where the next
    // conversion overwrites it, so it is read straight away.
    c->ImgConvertPoint(x, y);
    return c->mapTo(viewer->picViewPort,
                    QPoint(int(std::lround(c->ImgConvertedX())), int(std::lround(c->ImgConvertedY()))));
  }
  void addMemoRow(qint32 id, bool expanded, const QString& text = "note") {
    archive->main().execute(
        "INSERT INTO Memos(ID, X, Y, Width, Height, Expanded, MemoText) VALUES (?1, 0, 0, 150, 100, ?2, ?3)",
        {id, expanded, text});
  }
};

// A modifier works only when it is the exact combination: Ctrl zooms but Ctrl+Shift does not, and
// Alt recognises text but Alt+Ctrl does not. The other combinations just leave a region.
TEST_F(Mouse, ModifiersAreComparedForEquality) {
  const struct {
    const char* name;
    Qt::KeyboardModifiers mods;
    bool ocrReady;
    bool zooms;
    bool recognises;
  } cases[] = {
      {"none", {}, false, false, false},
      {"Ctrl", Qt::ControlModifier, false, true, false},
      {"Ctrl+Shift", Qt::ControlModifier | Qt::ShiftModifier, false, false, false},
      {"Alt without a recognition engine", Qt::AltModifier, false, false, false},
      {"Alt", Qt::AltModifier, true, false, true},
      {"Alt+Ctrl", Qt::AltModifier | Qt::ControlModifier, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new picture for each case, so that no region is left over from the one before.
    showPicture();
    ocrReady = c.ocrReady;
    ocrRuns.clear();
    fitPage->setChecked(false);
    const QString zoomBefore = viewer->Zoom().cmbZoom->text();
    draw(viewer->lMain, {50, 50}, {250, 200}, c.mods);
    EXPECT_EQ(viewer->Zoom().cmbZoom->text() != zoomBefore, c.zooms);
    // Zooming uses up the region. In the other cases it stays, also after Alt has recognised it.
    EXPECT_EQ(viewer->lMain->ImgRegionExists(), !c.zooms);
    EXPECT_EQ(ocrRuns.size(), c.recognises ? 1u : 0u);
    if (c.recognises) {
      EXPECT_EQ(ocrRuns[0], std::make_pair(true, -1LL));
    }
    EXPECT_FALSE(viewer->Zoom().m_bZoomPending);
  }
}

// Works out the expected zoom from the rectangle as it was shown beforehand, then checks the text
// in the box, the released fit buttons and where the rectangle's centre ends up.
TEST_F(Mouse, CtrlDragZoomsTheRectangleIntoTheMiddle) {
  showPicture(800, 600);
  fitPage->setChecked(true);
  viewer->UpdateViewerLayout();
  const double zoom = viewer->Zoom().g_sngZoom;
  // The size before the zoom, which the expected value depends on. The viewport is measured again
  // below, as the layout may have resized it.
  const QSize port = viewer->picViewPort->size();
  imaging::ImagingControl* l = viewer->lMain;
  l->ImgSetRegionRect(500, 400, 120, 60);
  // The rectangle as shown now.
  l->ImgConvertPoint(500, 400);
  const double x0 = l->ImgConvertedX(), y0 = l->ImgConvertedY();
  l->ImgConvertPoint(620, 460);
  // Each edge is rounded before subtracting, which can differ from rounding the width: edges at
  // 10.4 and 20.6 give 21 - 10 = 11, while their distance of 10.2 would give 10.
  const double w = std::round(l->ImgConvertedX()) - std::round(x0);
  const double h = std::round(l->ImgConvertedY()) - std::round(y0);
  viewer->ZoomToSelection();
  // The tighter direction decides, so the whole rectangle fits. The result is rounded half to even
  // and held to 500.
  const int expected = std::min(500, viewer::roundEven(std::min(zoom * port.width() / w,
                                                                 zoom * port.height() / h)));
  EXPECT_EQ(viewer->Zoom().cmbZoom->text(), QString("%1 %").arg(expected));
  EXPECT_FALSE(fitPage->isChecked());
  EXPECT_FALSE(fitWidth->isChecked());
  EXPECT_FALSE(l->ImgRegionExists());
  // Centred to within the frame and bar sizes the scroll formula leaves out.
  const QPoint centre = inViewPort(l, 560, 430);
  const QPoint middle(viewer->picViewPort->width() / 2, viewer->picViewPort->height() / 2);
  EXPECT_LE(std::abs(centre.x() - middle.x()), kSlack);
  EXPECT_LE(std::abs(centre.y() - middle.y()), kSlack);
}

TEST_F(Mouse, ZoomToSelectionInTheStripCountsTheGaps) {
  const std::vector<qint32> ids = archive->addMultipage(
      {encodePage(400, 300, 8), encodePage(400, 300, 8), encodePage(400, 300, 8)}, true,
      {{400, 300}, {400, 300}, {400, 300}});
  show("MK", ids[0]);
  // The third page has two page gaps above it, so a scroll position that ignores them shows up
  // clearly.
  viewer->JumpToPage(3);
  ASSERT_EQ(viewer->CurrentPageIndex, 3);
  imaging::ImagingControl* page = controlOfPage(3);
  ASSERT_NE(page, nullptr);
  page->ImgSetRegionRect(200, 150, 40, 30);
  viewer->ZoomToSelection();
  EXPECT_FALSE(page->ImgRegionExists());
  // Fetched again, because the layout during the zoom may have given the page another control.
  page = controlOfPage(3);
  ASSERT_NE(page, nullptr);
  // The middle of the region: 200 + 40 / 2 and 150 + 30 / 2.
  const QPoint centre = inViewPort(page, 220, 165);
  // Two gaps above the page: missing them would be 16 pixels off.
  EXPECT_LE(std::abs(centre.x() - viewer->picViewPort->width() / 2), kSlack);
  EXPECT_LE(std::abs(centre.y() - viewer->picViewPort->height() / 2), kSlack);
}

// Neither ZoomToSelection without a region nor MyRectZoom with a null control may touch the zoom
// text, the fit width button or the vertical bar.
TEST_F(Mouse, ZoomWithoutARegionChangesNothing) {
  showPicture();
  fitWidth->setChecked(true);
  viewer->UpdateViewerLayout();
  const QString before = viewer->Zoom().cmbZoom->text();
  const int v = viewer->CSb->Value(1);
  viewer->ZoomToSelection();
  viewer->MyRectZoom(nullptr);
  EXPECT_EQ(viewer->Zoom().cmbZoom->text(), before);
  EXPECT_TRUE(fitWidth->isChecked());
  EXPECT_EQ(viewer->CSb->Value(1), v);
}

// A tiny picture asks for far more than the limit. Even at the limit it is smaller than the
// viewport, so there is nothing to scroll to.
TEST_F(Mouse, ZoomCappedBelowTheViewportLeavesTheBarsAlone) {
  showPicture(50, 40);
  viewer->lMain->ImgSetRegionRect(10, 10, 10, 10);
  const int h = viewer->CSb->Value(0), v = viewer->CSb->Value(1);
  viewer->ZoomToSelection();
  EXPECT_EQ(viewer->Zoom().cmbZoom->text(), "500 %");  // 6000 % asked, the layout's cap
  // 50 pixels at 500 %.
  EXPECT_EQ(viewer->lMain->width(), 250);
  EXPECT_EQ(viewer->CSb->Value(0), h);
  EXPECT_EQ(viewer->CSb->Value(1), v);
}

// The collapsed icon covers x from 10 to 22 and y from 1 to 31, both ends included. The cases
// press on two opposite corners, then one pixel outside on the left, below and on the right. A
// press with Shift does not open the memo.
TEST_F(Mouse, CollapsedMemoIconHitTestInWholePixels) {
  const qint32 id = archive->addPicture(encodePage(400, 300, 24));
  addMemoRow(id, false);
  show("PK", id);
  const struct {
    QPoint at;
    Qt::KeyboardModifiers mods;
    bool opens;
  } cases[] = {
      {{10, 1}, {}, true},   {{22, 31}, {}, true},  {{9, 1}, {}, false},
      {{10, 32}, {}, false}, {{23, 5}, {}, false},  {{10, 1}, Qt::ShiftModifier, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
    // A hit expands the memo, so it is collapsed again before each press.
    viewer->m_oMemo->setExpanded(false);
    QTest::mousePress(viewer->lMain, Qt::LeftButton, c.mods, c.at);
    QTest::mouseRelease(viewer->lMain, Qt::LeftButton, c.mods, c.at);
    EXPECT_EQ(viewer->m_oMemo->Expanded(), c.opens);
  }
  EXPECT_TRUE(viewer::CMemo::PointInUnexpandedRect(10, 1));
  EXPECT_FALSE(viewer::CMemo::PointInUnexpandedRect(22, 32));
}

// Follows one picture through its states: without a region, with one, outside the image, busy,
// read-only, and with a memo expanded or collapsed. popUps keeps counting throughout, so each
// check gives the total so far.
TEST_F(Mouse, RightButtonEnableTable) {
  const qint32 id = showPicture();
  const char* whole[] = {"piSharpen", "piDespeckle", "piInvert"};
  const char* region[] = {"piPrintSel", "piOcrSel", "piDespeckleSel", "piInvertSel",
                          "piSharpenSel", "piZoom", "piMailSel", "piCopySel", "piCrop"};
  // The two groups are opposites: entries for the whole image are enabled only without a region,
  // entries for the selection only with one.
  const auto check = [&](bool withRegion) {
    for (const char* n : whole) EXPECT_EQ(entry(n)->isEnabled(), !withRegion) << n;
    for (const char* n : region) EXPECT_EQ(entry(n)->isEnabled(), withRegion) << n;
  };
  QTest::mousePress(viewer->lMain, Qt::RightButton, {}, {100, 100});
  testsupport::releaseMouseButtons();  // over the pop-up
  EXPECT_EQ(popUps, 1);
  check(false);
  EXPECT_EQ(entry("piPostIt")->text(), "Attach memo");
  EXPECT_TRUE(entry("piPostIt")->isEnabled());
  EXPECT_FALSE(entry("piDeletePage")->isVisible());
  EXPECT_FALSE(entry("piSep10")->isVisible());

  viewer->lMain->ImgSetRegionRect(50, 50, 100, 100);
  // Disabled on purpose, to show that opening the pop-up enables it again.
  entry("piSelection")->setEnabled(false);
  QTest::mousePress(viewer->lMain, Qt::RightButton, {}, {100, 100});
  testsupport::releaseMouseButtons();  // over the pop-up
  EXPECT_EQ(popUps, 2);
  check(true);
  EXPECT_TRUE(entry("piSelection")->isEnabled());

  // Below and right of the image: no pop-up.
  const double right = ui::pixelsToTwipsX(viewer->lMain->width() + 5);
  const double below = ui::pixelsToTwipsY(viewer->lMain->height() + 5);
  // Called directly with button 2, the right button. Each call is outside the image in one
  // direction only, so both limits are tested separately.
  viewer->lMain_MouseDown(2, 0, right, ui::pixelsToTwipsY(10));
  viewer->lMain_MouseDown(2, 0, ui::pixelsToTwipsX(10), below);
  EXPECT_EQ(popUps, 2);

  // While busy nothing happens at all.
  busy = true;
  QTest::mousePress(viewer->lMain, Qt::RightButton, {}, {100, 100});
  QTest::mouseRelease(viewer->lMain, Qt::RightButton, {}, {100, 100});
  // A left click as well, since it could otherwise replace the region that is checked below.
  QTest::mousePress(viewer->lMain, Qt::LeftButton, {}, {10, 10});
  QTest::mouseRelease(viewer->lMain, Qt::LeftButton, {}, {10, 10});
  busy = false;
  EXPECT_EQ(popUps, 2);
  EXPECT_TRUE(viewer->lMain->ImgRegionExists());

  readOnly = true;
  viewer->lMain_MouseDown(2, 0, ui::pixelsToTwipsX(10), ui::pixelsToTwipsY(10));
  EXPECT_FALSE(entry("piPostIt")->isEnabled());
  readOnly = false;

  addMemoRow(id, true);
  show("PK", id);
  viewer->lMain_MouseDown(2, 0, ui::pixelsToTwipsX(100), ui::pixelsToTwipsY(100));
  // The entry names what the command will do: "Attach memo" without a memo, "Hide memo" for an
  // expanded one and "Display memo" for a collapsed one.
  EXPECT_EQ(entry("piPostIt")->text(), "Hide memo");
  viewer->m_oMemo->setExpanded(false);
  viewer->lMain_MouseDown(2, 0, ui::pixelsToTwipsX(100), ui::pixelsToTwipsY(100));
  EXPECT_EQ(entry("piPostIt")->text(), "Display memo");
  EXPECT_TRUE(entry("piPostIt")->isEnabled());
}

// In a strip the press itself makes its page current, and the pop-up then offers to delete that
// page, which the single view does not.
TEST_F(Mouse, PagesBecomeCurrentOnAPressAndOfferPageDeletion) {
  const std::vector<qint32> ids = archive->addMultipage(
      {encodePage(300, 200, 8), encodePage(300, 200, 8)}, true, {{300, 200}, {300, 200}});
  show("MK", ids[0]);
  imaging::ImagingControl* second = controlOfPage(2);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(viewer->CurrentPageIndex, 1);
  QTest::mousePress(second, Qt::RightButton, {}, {20, 20});
  testsupport::releaseMouseButtons();  // over the pop-up
  EXPECT_EQ(viewer->CurrentPageIndex, 2);
  EXPECT_EQ(popUps, 1);
  EXPECT_TRUE(entry("piDeletePage")->isVisible());
  EXPECT_TRUE(entry("piSep10")->isVisible());

  // A region drawn on the page is recorded on its control.
  draw(second, {10, 10}, {60, 50});
  EXPECT_TRUE(second->ImgRegionExists());
  // The switch follows the region: off once one is drawn, on again as soon as it is freed.
  EXPECT_FALSE(second->ImgNoRegionSwitch());
  second->ImgFreeRegion();
  EXPECT_TRUE(second->ImgNoRegionSwitch());
}

}  // namespace
}  // namespace viewertest
