/*
 * Runs MainLayout on a window of plain widgets and checks positions, drags, the command-mode
 * layout and the saved geometry. The fixture's hooks append a word each to calls_, so one string
 * comparison checks both which hooks ran and in what order. Nothing forwards the window's resize
 * events to the layout, so the tests call Form_Resize themselves. Expected places are written in
 * twips and converted with px() and py().
 */
#include "shell/layout/main_layout.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTabBar>
#include <QTest>
#include <QWidget>
#include <memory>

#include "foundations/registry.h"
#include "platform/ui/twips.h"
#include "shell/layout/geometry_store.h"
#include "foundations/program_state/program_globals.h"

namespace shell {
namespace {

// A window with every region as a plain widget, laid out by MainLayout.
class LayoutWindow : public testing::Test {
 protected:
  // The three flags are process-wide and steer the arrangement, so each test starts by setting
  // them.
  void SetUp() override {
    g_bEcfMode = false;
    g_bCoolBarShown = false;
    g_bSplashActive = false;
    window_ = std::make_unique<QWidget>();
    auto make = [this](const char* name) {
      auto* w = new QWidget(window_.get());
      w->setObjectName(name);
      return w;
    };
    PaneWidgets w;
    w.window = window_.get();
    // The window is its own client area, so client and window sizes agree here.
    w.client = window_.get();
    w.CoolBar = make("CoolBar");
    w.tvFolders = make("tvFolders");
    w.imgSplitterH = make("imgSplitterH");
    w.lvFolders = make("lvFolders");
    w.lvSearchResults = make("lvSearchResults");
    w.lvFake = make("lvFake");
    w.txtNoResult = make("txtNoResult");
    tabs_ = new QTabBar(window_.get());
    tabs_->addTab("Documents");
    // Its index is 1, the one Flags() takes for an active search list.
    tabs_->addTab("Search results");
    w.tsListView = tabs_;
    w.imgSplitterV = make("imgSplitterV");
    w.picContainer = make("picContainer");
    w.picSplitterV = make("picSplitterV");
    w.picSplitterH = make("picSplitterH");
    w.StatusBar = make("StatusBar");
    // Hidden from the start: the search list, the two placeholders and the drag bars. The other
    // widgets count as shown even before the window is.
    w.lvSearchResults->hide();
    w.lvFake->hide();
    w.txtNoResult->hide();
    w.picSplitterV->hide();
    w.picSplitterH->hide();
    widgets_ = w;
    LayoutHooks hooks;
    hooks.ShowViewer = [this](bool on) { calls_ += on ? "show;" : "hide;"; };
    hooks.UpdateViewerLayout = [this] { calls_ += "layout;"; };
    hooks.ResetZoomIfEmpty = [this] { calls_ += "zoom;"; };
    hooks.SwitchTab = [this] { calls_ += "tab;"; };
    hooks.SetState = [this] { calls_ += "state;"; };
    hooks.SetMenusVisible = [this](bool on) { calls_ += on ? "menus;" : "nomenus;"; };
    layout_ = std::make_unique<MainLayout>(w, hooks);
    // At 15 twips per pixel this is 730 x 454 pixels.
    window_->resize(px(10950), py(6810));
  }
  void TearDown() override {
    g_bEcfMode = false;
    g_bCoolBarShown = false;
  }
  // Rounds with lround just as MainLayout::place does, so expected and placed pixels can be
  // compared exactly.
  static int px(double twips) { return static_cast<int>(std::lround(ui::twipsToPixelsX(twips))); }
  static int py(double twips) { return static_cast<int>(std::lround(ui::twipsToPixelsY(twips))); }

  // Declared before layout_, so on destruction the layout goes first and the window with its
  // widgets after it.
  std::unique_ptr<QWidget> window_;
  QTabBar* tabs_ = nullptr;
  PaneWidgets widgets_;
  std::unique_ptr<MainLayout> layout_;
  std::string calls_;
};

TEST_F(LayoutWindow, ResizePlacesTheWidgetsAndResetsZoomOnce) {
  layout_->Form_Resize();
  layout_->Form_Resize();
  // Two resizes but one entry: m_bResizedBefore lets the hook through only the first time.
  EXPECT_EQ(calls_, "zoom;");
  EXPECT_EQ(widgets_.tvFolders->geometry(), QRect(0, py(480), px(3120), py(3300)));
  // The grip's left edge is 3120 and the viewer starts two frame measures further on: at 60 twips
  // each, 3120 + 120 = 3240.
  EXPECT_EQ(widgets_.picContainer->x(), px(3240));
  EXPECT_EQ(widgets_.picContainer->width(), window_->width() - px(3240));
  EXPECT_EQ(widgets_.StatusBar->y(), window_->height() - py(255));
  // The window has not been shown and has no frame yet, so the minimum equals the outer value
  // without a deduction.
  EXPECT_EQ(window_->minimumWidth(), layout_->GetMinWidth());
  EXPECT_EQ(window_->minimumHeight(), layout_->GetMinHeight());
}

TEST_F(LayoutWindow, DraggingTheVerticalGripMovesTheSplitOnRelease) {
  window_->show();
  layout_->Form_Resize();
  // Drops the zoom entry of the first resize, leaving only what the drag itself adds.
  calls_.clear();
  QWidget* grip = widgets_.imgSplitterV;
  QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(1, 10));
  EXPECT_TRUE(layout_->DraggingV());
  EXPECT_FALSE(widgets_.picSplitterV->isHidden());
  // Far to the left: the drag bar stops 375 twips from the edge.
  QMouseEvent move(QEvent::MouseMove, QPointF(-2000, 10), grip->mapToGlobal(QPointF(-2000, 10)),
                   Qt::NoButton, Qt::LeftButton, {});
  // At 15 twips per pixel the pointer asks for 3120 - 30000 = -26880, which MoveV raises to its
  // margin.
  QCoreApplication::sendEvent(grip, &move);
  EXPECT_EQ(layout_->Panes().picSplitterV.Left, 375);
  EXPECT_EQ(widgets_.tvFolders->width(), px(3120));  // panes wait for the release
  QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(1, 10));
  EXPECT_FALSE(layout_->DraggingV());
  EXPECT_TRUE(widgets_.picSplitterV->isHidden());
  EXPECT_EQ(calls_, "hide;layout;show;");
  const double fx = kFramePixels * ui::twipsPerPixelX();
  // The release passes 375 as the split line, and the grip lies one frame measure to its left: 375
  // - 60 = 315.
  EXPECT_EQ(layout_->Panes().imgSplitterV.Left, 375 - fx);
  // The minimum is the outer size, frame included.
  const int frame = window_->frameGeometry().width() - window_->width();
  EXPECT_EQ(window_->minimumWidth() + frame, layout_->GetMinWidth());
  // A move without a press does nothing.
  QCoreApplication::sendEvent(grip, &move);
  EXPECT_EQ(layout_->Panes().imgSplitterV.Left, 375 - fx);
}

TEST_F(LayoutWindow, DraggingTheHorizontalGripLeavesTheViewerAlone) {
  window_->show();
  layout_->Form_Resize();
  calls_.clear();
  QWidget* grip = widgets_.imgSplitterH;
  QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(5, 1));
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5000), grip->mapToGlobal(QPointF(5, 5000)),
                   Qt::NoButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(grip, &move);
  // Read before the release, which arranges the panes again.
  const double limit = layout_->Panes().tsListView.Top - 375;
  EXPECT_EQ(layout_->Panes().picSplitterH.Top, limit);
  QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(5, 1));
  EXPECT_EQ(calls_, "");
  // The split line becomes the tree's lower edge, and the tree starts at 480.
  EXPECT_EQ(layout_->Panes().tvFolders.Height, limit - 480);
}

// The cases run one after another on the same window, so each also checks that the previous layout
// is fully replaced.
TEST_F(LayoutWindow, ShowControlsInCommandMode) {
  g_bEcfMode = true;
  layout_->Form_Resize();
  struct Case {
    std::int16_t flags;
    QRect container;  // in pixels; w = -1 for "to the right edge"
    const char* list;
    int listTop;
  } cases[] = {
      // The search list alone: the whole left column from one pixel below the top.
      {16, QRect(px(3240), 1, -1, 0), "lvSearchResults", 1},
      // Nothing: the viewer takes the full width from one pixel below the top.
      {0, QRect(0, 1, -1, 0), "", 0},
      // The band bar's room alone.
      {128, QRect(0, py(435), -1, 0), "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    calls_.clear();
    layout_->ShowControls(c.flags);
    EXPECT_EQ(calls_, "tab;nomenus;state;");
    EXPECT_EQ(widgets_.picContainer->x(), c.container.x());
    EXPECT_EQ(widgets_.picContainer->y(), c.container.y());
    EXPECT_EQ(widgets_.picContainer->x() + widgets_.picContainer->width(), window_->width());
    // Holds with and without the grip: step 13 uses a different formula for each, but both end at
    // the status bar.
    EXPECT_EQ(widgets_.picContainer->y() + widgets_.picContainer->height(),
              window_->height() - py(255));
    EXPECT_TRUE(widgets_.CoolBar->isHidden());
    if (*c.list) {
      QWidget* list = window_->findChild<QWidget*>(c.list);
      EXPECT_FALSE(list->isHidden());
      EXPECT_EQ(list->y(), c.listTop);
      EXPECT_EQ(list->y() + list->height(), window_->height() - py(255));
      EXPECT_TRUE(tabs_->isHidden());
      // The search tab is selected even though the strip is hidden, since the arrangement picks
      // the active list by this index.
      EXPECT_EQ(tabs_->currentIndex(), 1);
    }
  }
  EXPECT_EQ(layout_->GetMinWidth(), 350);  // no vertical grip after flags 128
  EXPECT_EQ(layout_->GetMinHeight(), 350);
  layout_->ShowControls(2 + 16 + 4 + 8);
  EXPECT_FALSE(widgets_.CoolBar->isHidden());
  EXPECT_TRUE(widgets_.tvFolders->isHidden());
  EXPECT_EQ(widgets_.lvSearchResults->y(), widgets_.tvFolders->y());  // the tree's place
  EXPECT_FALSE(tabs_->isHidden());
}

TEST_F(LayoutWindow, GeometryIsSavedAndRestored) {
  Registry::SetDWORD(HKEY_CURRENT_USER, GeometryKey(), "window", Registry::kMissingNumber);
  layout_->Form_Resize();
  // Written straight into the rectangles with no arrangement after it; saving reads them there, so
  // 4000 must come out unchanged.
  layout_->Panes().imgSplitterV.Left = 4000;
  window_->move(30, 40);
  layout_->SaveGeometry(std::nullopt, true);
  // The search list is hidden in SetUp, so its bit of 16 is missing from the sum.
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, GeometryKey(), "layout"), 1 + 2 + 4 + 8);
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, GeometryKey(), "f"), 4000);

  LayoutWindow::TearDown();
  // Builds a new window and layout with default panes, as a restart would, so 4000 can only come
  // from the stored values.
  LayoutWindow::SetUp();
  // Replaces the stored window state with the value that makes loading maximise the window.
  Registry::SetDWORD(HKEY_CURRENT_USER, GeometryKey(), "window", 1);
  layout_->LoadGeometry();
  EXPECT_EQ(layout_->Panes().imgSplitterV.Left, 4000);
  EXPECT_EQ(window_->pos(), QPoint(30, 40));
  EXPECT_TRUE(window_->windowState().testFlag(Qt::WindowMaximized));
  // Closed maximised: the normal place stays as it was saved.
  layout_->SaveGeometry(std::nullopt, false);
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, GeometryKey(), "window"), 1);
  // The left edge is stored in twips: 30 pixels at 15 per pixel are 450.
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, GeometryKey(), "h"),
            std::lround(30 * ui::twipsPerPixelX()));
}

}  // namespace
}  // namespace shell
