/*
 * Checks how MainToolbars fills its toolbars, chooses the visible buttons and bands, places the
 * zoom box and reports clicks. Tests normally go through build(), which sets the global mode flag,
 * creates a window with menus and then fills the bars; SetToolbars follows where visibility
 * matters. Toolbars count from 0 but buttons and bands from 1, so band 4 holds toolbar 3. Many
 * expected positions and tags mirror the tables in toolbar_specs.cpp and change with them.
 */
#include "shell/bars/main_toolbars.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "foundations/test_colour_log.h"
#include "platform/ui/twips.h"
#include "shell/menus/main_menus.h"
#include "foundations/program_state/program_globals.h"

namespace shell {
namespace {

// g_bEcfMode is a program-wide global, so it is cleared before and after each test; otherwise a
// test that turned it on would affect the next one.
class Toolbars : public testing::Test {
 protected:
  void SetUp() override { g_bEcfMode = false; }
  void TearDown() override { g_bEcfMode = false; }
  // The mode has to be set before the bars are built, because the answer buttons are made only
  // when it is on.
  void build(bool ecf) {
    g_bEcfMode = ecf;
    window_ = std::make_unique<QMainWindow>();
    auto* client = new QWidget;
    window_->setCentralWidget(client);
    menus_ = new MainMenus(window_.get());
    bars_ = new MainToolbars(client);
    bars_->BuildToolbars(*menus_);
  }
  // Reads each button's own hidden flag, so the result is also right in tests that never show the
  // window.
  std::vector<int> visible(int toolbar) const {
    std::vector<int> positions;
    const Toolbar* bar = bars_->Toolbar(toolbar);
    for (int p = 1; p <= bar->ButtonCount(); ++p) {
      if (bar->Buttons(p).Visible()) positions.push_back(p);
    }
    return positions;
  }
  std::vector<int> bands() const {
    std::vector<int> shown;
    for (int b = 1; b <= bars_->CoolBar()->BandCount(); ++b) {
      if (bars_->CoolBar()->BandVisible(b)) shown.push_back(b);
    }
    return shown;
  }

  std::unique_ptr<QMainWindow> window_;
  MainMenus* menus_ = nullptr;
  MainToolbars* bars_ = nullptr;
};

TEST_F(Toolbars, BuildMakesTheButtonsWithTagsTooltipsAndPressedFitWidth) {
  build(false);
  // Toolbars 6 and 7 exist but stay empty in this mode. Separators and the zoom placeholder count
  // as buttons.
  const int counts[] = {13, 4, 6, 4, 5, 4, 0, 0};
  for (int t = 0; t < 8; ++t) EXPECT_EQ(bars_->Toolbar(t)->ButtonCount(), counts[t]) << t;
  const Toolbar& zoom = *bars_->Toolbar(4);
  const std::pair<const char*, int> zoomButtons[] = {
      {"IMG_ZOOMOUT", 31}, {"", 0}, {"IMG_ZOOMIN", 30}, {"IMG_ZOOMFIT", 32}, {"IMG_ZOOMWIDTH", 33}};
  for (int p = 1; p <= 5; ++p) {
    EXPECT_EQ(zoom.Buttons(p).Key(), zoomButtons[p - 1].first);
    // The placeholder has no command, so value_or(0) lets it share one table with the tagged
    // buttons.
    EXPECT_EQ(zoom.Buttons(p).Tag().value_or(0), zoomButtons[p - 1].second);
  }
  EXPECT_EQ(zoom.Buttons(2).Style(), ButtonStyle::Placeholder);
  EXPECT_EQ(zoom.Buttons(4).Style(), ButtonStyle::Check);
  EXPECT_FALSE(zoom.Buttons(4).Value());
  EXPECT_TRUE(zoom.Buttons(5).Value());
  EXPECT_EQ(bars_->Toolbar(0)->Buttons(1).ToolTipText(), "New scan session");
  EXPECT_EQ(bars_->Toolbar(0)->Buttons(6).Style(), ButtonStyle::Separator);
  // The separator's spec holds tag 0, yet the built button must have no Tag at all.
  EXPECT_FALSE(bars_->Toolbar(0)->Buttons(6).Tag());
  // The zoom menu was filled on the way.
  EXPECT_EQ(menus_->Zoom(1)->data().toString(), "500");
  // Tag 100 belongs to an answer button, which is not built in this mode.
  EXPECT_EQ(bars_->GetToolbarButton(100, -1), nullptr);
}

TEST_F(Toolbars, ZoomBoxLayout) {
  build(false);
  // Expected places are computed from the screen's twips per pixel, so they hold at other
  // resolutions. At 15 twips per pixel the text box starts at 15, the arrow button at 15 + 615 +
  // 15 = 645 with top 45 - 15 = 30, and the frame is 660 twips plus the arrow's width.
  const double px = ui::twipsPerPixelX(), py = ui::twipsPerPixelY();
  const double arrow = bars_->ToolbarDropDown()->Buttons(1).Width();
  EXPECT_EQ(bars_->CmbZoomPlace(), (TwipRect{px, 45, 615, 220}));
  EXPECT_EQ(bars_->DropDownPlace().Left, px + 615 + px);
  EXPECT_EQ(bars_->DropDownPlace().Top, 45 - py);
  EXPECT_EQ(bars_->DropDownPlace().Width, arrow);
  const double frame = px + 615 + px + arrow + px;
  EXPECT_EQ(bars_->ZoomFramePlace().Width, frame);
  EXPECT_EQ(bars_->ZoomFramePlace().Left, bars_->Toolbar(4)->Buttons(1).Width() + 30);
  // The placeholder keeps room for the frame in the button row and is two pixels wider than it.
  EXPECT_EQ(bars_->Toolbar(4)->Buttons(2).Width(), frame + 2 * px);
  EXPECT_EQ(bars_->cmbZoom()->text(), "100 %");
  const auto& lines = bars_->ZoomBox()->Border();
  const double L = px, T = 45, W = 615, H = 220;
  // Dark lines on the left and top and light ones on the right and bottom make the box look
  // sunken. At 15 twips per pixel the left line stands at x = 0 from y = 30 to 265, and the bottom
  // line at y = 265 from x = 0 to 645.
  const ZoomBorderLine expected[] = {
      {QLineF(L - px, T - py, L - px, T + H), QPalette::Dark},
      {QLineF(L, T - py, L + W, T - py), QPalette::Dark},
      {QLineF(L + W, T - py, L + W, T + H + py), QPalette::Light},
      {QLineF(L - px, T + H, L + W + px, T + H), QPalette::Light},
  };
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[i].line, expected[i].line) << i;
    EXPECT_EQ(lines[i].colour, expected[i].colour) << i;
  }
}

TEST_F(Toolbars, OutsideCommandModeSixBandsAndWidthsOfTheVisibleButtons) {
  build(false);
  ColourLog log;
  bars_->SetToolbars(true);
  EXPECT_EQ(bars_->CoolBar()->BandCount(), 6);
  EXPECT_EQ(bands(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  bars_->SetToolbars(false);
  // Passing false hides the admin-only tags 12, 13 and 14, which leaves position 1 with tag 15.
  // The band count must stay 6, so a second call may not add the bands again.
  EXPECT_EQ(visible(3), (std::vector<int>{1}));
  EXPECT_EQ(bars_->CoolBar()->BandCount(), 6);
  EXPECT_TRUE(log.lines().isEmpty());
  // A widget whose updates stay disabled no longer repaints, so they must be on again after the
  // calls.
  EXPECT_TRUE(bars_->CoolBar()->updatesEnabled());
  for (int t = 0; t < 6; ++t) {
    const Toolbar& bar = *bars_->Toolbar(t);
    double sum = 0;
    for (int p = 1; p <= bar.ButtonCount(); ++p) {
      if (bar.Buttons(p).Visible()) sum += bar.Buttons(p).Width();
    }
    EXPECT_DOUBLE_EQ(bar.WidthTwips(), sum) << t;
  }
  // With one button left, band 4 shrinks to that button; at 24 pixels and 15 twips per pixel this
  // is 360 twips.
  const double oneButton = bars_->Toolbar(3)->Buttons(1).Width();
  EXPECT_DOUBLE_EQ(bars_->CoolBar()->BandWidth(4), oneButton);
  EXPECT_DOUBLE_EQ(bars_->CoolBar()->BandMinWidth(4), oneButton);
  EXPECT_DOUBLE_EQ(bars_->CoolBar()->BandWidth(5), bars_->Toolbar(4)->WidthTwips());
  EXPECT_DOUBLE_EQ(bars_->FrameZoom0Width(), bars_->Toolbar(4)->WidthTwips());
}

TEST_F(Toolbars, CommandModeKeepsTheAnswerBandsHidden) {
  build(true);
  bars_->SetToolbars(true);
  EXPECT_EQ(bars_->CoolBar()->BandCount(), 8);
  // These lists agree with PlanToolbarVisibility for E true and R false: bands 2 and 6 go, band 4
  // stays, and toolbar 0 keeps only mail, print and export.
  EXPECT_EQ(bands(), (std::vector<int>{1, 3, 4, 5}));
  EXPECT_EQ(visible(0), (std::vector<int>{9, 10, 11}));
  EXPECT_EQ(visible(2), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(visible(3), (std::vector<int>{1, 2, 3, 4}));
  // Band 2's buttons are all hidden: it takes no room.
  EXPECT_EQ(bars_->Toolbar(1)->WidthTwips(), 0);
  EXPECT_EQ(bars_->CoolBar()->BandWidth(2), 0);
  // The trailing blanks are part of the captions and widen the buttons, since SetCaption measures
  // the whole text.
  const std::pair<const char*, int> answers[] = {{"OK      ", 100}, {"Annuleren      ", 101}};
  for (int i = 0; i < 2; ++i) {
    const Toolbar& bar = *bars_->Toolbar(6 + i);
    ASSERT_EQ(bar.ButtonCount(), 1);
    EXPECT_EQ(bar.Buttons(1).Caption(), answers[i].first);
    EXPECT_EQ(bar.Buttons(1).Tag().value_or(0), answers[i].second);
    EXPECT_TRUE(bar.Buttons(1).ToolTipText().isEmpty());
    EXPECT_EQ(&bar.Buttons(1), bars_->GetToolbarButton(answers[i].second, -1));
  }
  bars_->SetAnswerBandsVisible(true);
  EXPECT_EQ(bands(), (std::vector<int>{1, 3, 4, 5, 7, 8}));
  bars_->SetAnswerBandsVisible(false);
  EXPECT_EQ(bands(), (std::vector<int>{1, 3, 4, 5}));
}

TEST_F(Toolbars, SettingUnbuiltToolbarsLogsThePositionStepAndUnlocks) {
  g_bEcfMode = false;
  window_ = std::make_unique<QMainWindow>();
  bars_ = new MainToolbars(window_.get());
  ColourLog log;
  bars_->SetToolbars(true);
  // BuildToolbars was not called, so the first button position asked for does not exist. The 35600
  // in the message is IndexOutOfBounds::kNumber, and one failure must give one log line.
  ASSERT_EQ(log.lines().size(), 1);
  EXPECT_TRUE(log.has("Error building interface: 35600", LOG_ERROR));
  EXPECT_TRUE(bars_->CoolBar()->updatesEnabled());
  EXPECT_EQ(bars_->CoolBar()->BandCount(), 6);
}

TEST_F(Toolbars, GetToolbarButtonFindsTheFirstMatch) {
  build(false);
  // `index` limits the search to one toolbar and -1 searches them all: tag 3 is found at toolbar
  // 0, position 9, but not with index 2. Tag 0 must not match separators, and toolbar 9, which
  // does not exist, gives null instead of an exception.
  struct Case {
    std::int16_t tag, index;
    int toolbar, position;  // toolbar -1: none
  } cases[] = {
      {32, 4, 4, 4}, {33, -1, 4, 5},  {3, -1, 0, 9},  {3, 2, -1, 0},
      {18, 2, 2, 4}, {99, -1, -1, 0}, {0, -1, -1, 0}, {5, 9, -1, 0},
  };
  for (const auto& c : cases) {
    const ToolbarButton* found = bars_->GetToolbarButton(c.tag, c.index);
    if (c.toolbar < 0) {
      EXPECT_EQ(found, nullptr) << c.tag << "@" << c.index;
    } else {
      EXPECT_EQ(found, &bars_->Toolbar(c.toolbar)->Buttons(c.position)) << c.tag << "@" << c.index;
    }
  }
}

TEST_F(Toolbars, DisabledTogetherNoClickGetsThrough) {
  build(false);
  window_->show();
  QSignalSpy clicks(bars_, &MainToolbars::ButtonClick);
  bars_->SetAllEnabled(false);
  auto* mail = qobject_cast<QToolButton*>(bars_->Toolbar(0)->Buttons(9).Widget());
  QTest::mouseClick(mail, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 0);
  EXPECT_FALSE(bars_->CoolBar()->isEnabled());
  bars_->SetAllEnabled(true);
  // The same click must work once the bars are enabled again, which proves that the zero above
  // came from disabling and not from a missed target.
  QTest::mouseClick(mail, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 1);
}

TEST_F(Toolbars, ClicksReportTheTagAndCheckButtonsToggle) {
  build(false);
  window_->show();
  QSignalSpy clicks(bars_, &MainToolbars::ButtonClick);
  auto click = [&](int toolbar, int position) {
    auto* button = qobject_cast<QToolButton*>(bars_->Toolbar(toolbar)->Buttons(position).Widget());
    // A failed ASSERT leaves only this lambda, not the test; the count check below then stops the
    // test.
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
  };
  click(0, 9);
  click(4, 4);
  ASSERT_EQ(clicks.count(), 2);
  // The signal carries the command tag, not the position: toolbar 0, position 9 gives 3.
  EXPECT_EQ(clicks.at(0).at(0).value<std::int16_t>(), 3);
  EXPECT_EQ(clicks.at(1).at(0).value<std::int16_t>(), 32);
  EXPECT_TRUE(bars_->Toolbar(4)->Buttons(4).Value());
}

}  // namespace
}  // namespace shell
