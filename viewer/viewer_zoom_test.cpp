// The zoom on its own, over real widgets with no viewer behind it: what it
// asks of its hooks and what it keeps.
#include "viewer/viewer_zoom.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

// Member order matters: hooks() runs while zoom is being initialised and sets up the buttons, so
// they and the counters must be declared before it. Zoom is destroyed first, while the widgets its
// hooks point to still exist.
struct Zoom {
  QWidget window;
  QToolButton fitPage{&window};
  QToolButton fitWidth{&window};
  bool database = true;
  bool pageCanTakeFocus = false;
  int layOuts = 0;
  int keptLayOuts = 0;
  viewer::ViewerZoom zoom{&window, hooks()};

  viewer::ViewerZoomHooks hooks() {
    fitPage.setCheckable(true);
    fitWidth.setCheckable(true);
    viewer::ViewerZoomHooks h;
    h.fitPageButton = &fitPage;
    h.fitWidthButton = &fitWidth;
    h.databaseOpen = [this] { return database; };
    h.layOut = [this] { ++layOuts; };
    h.layOutKeepingPage = [this] { ++keptLayOuts; };
    h.focusPage = [this] { return pageCanTakeFocus; };
    return h;
  }
};

// The two counters tell which layout hook was asked: fit width uses the one that keeps the page,
// the others the plain one. Action 33 with its button up asks for nothing, and the unknown action
// 99 leaves even the buttons alone.
TEST(ViewerZoom, CommandsSetTheBoxAndButtonsAndAskForTheLayout) {
  struct Case {
    int action;
    bool database;
    bool fitPageBefore, fitWidthBefore;
    const char* boxBefore;
    const char* boxAfter;
    bool fitPageAfter, fitWidthAfter;
    int layOuts, keptLayOuts;
  } cases[] = {
      {30, true, true, false, "100 %", "105 %", false, false, 1, 0},
      {30, true, false, false, "498 %", "500 %", false, false, 1, 0},
      {31, true, false, false, "12 %", "10 %", false, false, 1, 0},
      {31, true, false, false, "junk", "95 %", false, false, 1, 0},  // unreadable: 100
      {30, false, false, true, "100 %", "100 %", false, false, 0, 0},
      {32, true, true, true, "100 %", "100 %", true, false, 1, 0},
      {32, false, true, false, "100 %", "100 %", true, false, 0, 0},
      {33, true, true, true, "100 %", "100 %", false, true, 0, 1},
      {33, true, false, false, "100 %", "100 %", false, false, 0, 0},
      {99, true, true, false, "100 %", "100 %", true, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.action << " " << c.boxBefore);
    // A new fixture for each row starts both counters at 0.
    Zoom z;
    z.database = c.database;
    z.fitPage.setChecked(c.fitPageBefore);
    z.fitWidth.setChecked(c.fitWidthBefore);
    z.zoom.cmbZoom->setText(c.boxBefore);
    z.zoom.ZoomAction(c.action, c.database);
    EXPECT_EQ(z.zoom.cmbZoom->text(), c.boxAfter);
    EXPECT_EQ(z.fitPage.isChecked(), c.fitPageAfter);
    EXPECT_EQ(z.fitWidth.isChecked(), c.fitWidthAfter);
    EXPECT_EQ(z.layOuts, c.layOuts);
    EXPECT_EQ(z.keptLayOuts, c.keptLayOuts);
  }
}

TEST(ViewerZoom, TheLayoutTakesItsModeFromTheButtonsAndKeepsTheZoom) {
  Zoom z;
  viewer::ZoomLayoutIn in;
  in.docWidth = 1000;
  in.docHeight = 2000;
  in.pageCount = 1;
  in.containerWidth = 400;
  in.containerHeight = 400;
  z.zoom.cmbZoom->setText("250 %");
  // 250 % of a document 1000 wide gives 2500.
  EXPECT_EQ(z.zoom.Layout(in).viewWidth, 2500);
  EXPECT_EQ(z.zoom.m_nZoomMode, viewer::kPercent);
  EXPECT_EQ(z.zoom.g_sngZoom, 250);
  z.zoom.cmbZoom->setText("9000 %");
  z.zoom.Layout(in);
  EXPECT_EQ(z.zoom.g_sngZoom, viewer::kMaxZoom);
  z.zoom.ShowZoom();
  EXPECT_EQ(z.zoom.cmbZoom->text(), "500 %");

  // Fitting 1000 by 2000 into 400 by 400 has to shrink the page, hence a zoom below 100.
  z.fitPage.setChecked(true);
  const viewer::ZoomLayout fitted = z.zoom.Layout(in);
  EXPECT_EQ(z.zoom.m_nZoomMode, viewer::kFitPage);
  EXPECT_LT(z.zoom.g_sngZoom, 100);
  EXPECT_EQ(fitted.zoom, z.zoom.g_sngZoom);
  EXPECT_EQ(z.zoom.cmbZoom->text(), "500 %");  // the box changes only when shown
}

TEST(ViewerZoom, TypedZoomAndMenuItemsAskForTheLayout) {
  Zoom z;
  // The constructor hides the box. Box and window must both be shown, because cmbZoomEdited
  // ignores edits unless the window is visible and the box is its focus widget.
  z.zoom.cmbZoom->show();
  z.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&z.window));
  z.fitWidth.setChecked(true);
  z.zoom.cmbZoom->setFocus();
  // With the old text selected, typing replaces "100 %" instead of adding to it.
  z.zoom.cmbZoom->selectAll();
  QTest::keyClicks(z.zoom.cmbZoom, "75");
  EXPECT_FALSE(z.fitWidth.isChecked());  // typing leaves the fits
  QTest::keyClick(z.zoom.cmbZoom, Qt::Key_Return);
  EXPECT_EQ(z.layOuts, 1);  // the page cannot take the focus: applied at once
  EXPECT_EQ(z.zoom.GetZoomPercent(), 75);

  z.zoom.miZoom[4]->trigger();  // 200 %
  EXPECT_EQ(z.zoom.cmbZoom->text(), "200 %");
  EXPECT_EQ(z.layOuts, 2);
  // The click handler presses the fit width button itself before it runs command 33, so the layout
  // that keeps the page is asked for.
  z.zoom.miZoom[11]->trigger();
  EXPECT_TRUE(z.fitWidth.isChecked());
  EXPECT_EQ(z.keptLayOuts, 1);
  // Without a database a percentage item still releases fit width, but the box keeps "200 %" and
  // the layout count stays at 2.
  z.database = false;
  z.zoom.miZoom[1]->trigger();
  EXPECT_EQ(z.zoom.cmbZoom->text(), "200 %");
  EXPECT_FALSE(z.fitWidth.isChecked());
  EXPECT_EQ(z.layOuts, 2);
}

}  // namespace
