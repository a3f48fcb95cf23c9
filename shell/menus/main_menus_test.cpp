/*
 * Checks the menus on a real but never shown QMainWindow, reading the state back from the QActions
 * themselves. The fixture builds a fresh window and MainMenus for each test and replaces the
 * stored recent list with a member the test can fill, counting the reads. Command mode is a global
 * shared by the tests, so the fixture resets it before and after each one. The tests then call the
 * public methods and compare names, captions, visibility, enabled state and signals.
 */
#include "shell/menus/main_menus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <memory>

#include "foundations/program_state/program_globals.h"

namespace shell {
namespace {

class Menus : public testing::Test {
 protected:
  void SetUp() override {
    g_bEcfMode = false;
    window_ = std::make_unique<QMainWindow>();
    // The window owns this object as its QObject parent, so the raw pointer is valid as long as
    // window_ is and must not be deleted here.
    menus_ = new MainMenus(window_.get());
    // The callback reads recent_ when it is called, so a test can change the list without setting
    // the callback again.
    menus_->RecentDatabases = [this] {
      ++recentReads_;
      return recent_;
    };
  }
  void TearDown() override { g_bEcfMode = false; }
  // This is the action's own flag, not whether it is on screen, so the window need not be shown.
  bool visible(const char* name) const { return menus_->Item(name)->isVisible(); }
  QString caption(const char* name) const { return MainMenus::Caption(menus_->Item(name)); }

  std::unique_ptr<QMainWindow> window_;
  MainMenus* menus_ = nullptr;
  QStringList recent_;
  int recentReads_ = 0;
};

TEST_F(Menus, SixMenusWithTheLibrarysCaptionsAndNoShortcuts) {
  menus_->SetMenus(true);
  QStringList bar;
  for (QAction* a : window_->menuBar()->actions()) bar << a->objectName();
  EXPECT_EQ(bar, QStringList(
                     {"miOptions", "miSelection", "miCommon", "miImage", "miNavigate", "miHelp"}));
  // Several of these differ from the table's defaults, such as "Nieuwe database" for miNewDB, so
  // they show that the text came from GetText. miMerge has text id 0 and keeps its default.
  const std::pair<const char*, const char*> captions[] = {
      {"miOptions", "Options"},
      {"miNewDB", "New database"},
      {"miEdit", "Properties"},
      {"miNavigate", "Navigation"},
      {"miUpdate", "Check for updates"},
      {"piPostIt", "Attach memo"},
      {"piSelection", "Selection"},
      {"miUndo", "Undo"},
      {"miMerge", "Samenvoegen/Splitsen"},
  };
  for (const auto& [name, text] : captions) EXPECT_EQ(caption(name), text) << name;
  // The search is recursive, so it reaches the actions inside pop-ups and submenus as well as
  // those of the menu bar.
  for (QAction* a : window_->findChildren<QAction*>()) {
    EXPECT_TRUE(a->shortcut().isEmpty()) << a->objectName().toStdString();
  }
  for (const char* popup : {"migPopup1", "migPopup2", "migPopup4", "miZoomMain"}) {
    ASSERT_NE(menus_->Menu(popup), nullptr) << popup;
  }
  EXPECT_EQ(menus_->Menu("piOcr2")->menuAction()->parent(), menus_->Menu("piOcr2"));
  EXPECT_TRUE(menus_->Menu("piPage")->actions().contains(menus_->Menu("piOcr2")->menuAction()));
}

TEST_F(Menus, CommandModeHidesMenusRecentItemsAndHelp) {
  recent_ = {"/data/a.dat"};
  menus_->SetMenus(true);
  EXPECT_TRUE(visible("miMRU(1)"));
  EXPECT_TRUE(menus_->Item("miDisplayHelp")->isEnabled());
  g_bEcfMode = true;
  // The first SetMenus has already read the list once, so the count restarts to measure command
  // mode alone.
  recentReads_ = 0;
  menus_->SetMenus(true);
  EXPECT_EQ(recentReads_, 0);
  for (int n = 0; n <= 4; ++n) EXPECT_FALSE(menus_->MRU(n)->isVisible()) << n;
  EXPECT_FALSE(visible("miCommon"));
  EXPECT_FALSE(visible("miNavigate"));
  // miSelection has the rule Kept, so command mode leaves it visible while the NotE menus around
  // it disappear.
  EXPECT_TRUE(visible("miSelection"));
  EXPECT_FALSE(menus_->Item("miDisplayHelp")->isEnabled());
  EXPECT_FALSE(visible("piExport"));
  // User mode and back: admin mode shows the items again.
  g_bEcfMode = false;
  menus_->SetMenus(false);
  // With admin false, both the NotE_A rule of miSettings and the A rule of miSep2 give false,
  // although command mode is off again.
  EXPECT_FALSE(visible("miSettings"));
  EXPECT_FALSE(visible("miSep2"));
  menus_->SetMenus(true);
  EXPECT_TRUE(visible("miSettings"));
  EXPECT_TRUE(visible("miCommon"));
}

TEST_F(Menus, RecentDatabasesShowTheirPathsAsTheyAre) {
  struct Case {
    QStringList entries;
    bool separator;
  } cases[] = {
      {{}, false},
      {{"/a/R&D.dat", "/b.dat"}, true},
      {{"/1.dat", "/2.dat", "/3.dat", "/4.dat"}, true},
  };
  // One MainMenus serves all the cases, so each run must also correct what the run before it left:
  // after no entries, two items have to reappear.
  for (const auto& c : cases) {
    recent_ = c.entries;
    menus_->SetupMRU();
    EXPECT_EQ(menus_->MRU(0)->isVisible(), c.separator);
    for (int n = 1; n <= 4; ++n) {
      QAction* item = menus_->MRU(n);
      const bool shown = n <= c.entries.size();
      EXPECT_EQ(item->isVisible(), shown) << n;
      if (!shown) continue;
      EXPECT_TRUE(item->isEnabled());
      // "&n" is the mnemonic; an "&" of the path is doubled so it shows.
      EXPECT_EQ(item->text(),
                QStringLiteral("&%1 ").arg(n) + QString(c.entries.at(n - 1)).replace("&", "&&"));
    }
  }
}

TEST_F(Menus, EverySetMenusDropsThePendingUndo) {
  int drops = 0;
  menus_->DropUndoImage = [&] { ++drops; };
  QAction* undo = menus_->Item("miUndo");
  // Puts the item in the state of a pending undo, so that both the disabling and the caption reset
  // can be seen.
  undo->setEnabled(true);
  MainMenus::SetCaption(undo, "Undo rotate");
  menus_->SetMenus(true);
  EXPECT_EQ(drops, 1);
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_EQ(MainMenus::Caption(undo), "Undo");
}

TEST_F(Menus, ZoomMenuEntriesAndTags) {
  bool laidOut = false;
  menus_->BuildZoomMenu([&] {
    laidOut = true;
    EXPECT_EQ(menus_->Zoom(11)->data().toString(), "-2");  // the entries come first
  });
  // The expectation inside the callback proves nothing if the callback never runs; this flag shows
  // that it did.
  EXPECT_TRUE(laidOut);
  const std::pair<const char*, const char*> entries[] = {
      {"500 %", "500"}, {"400 %", "400"}, {"300 %", "300"}, {"200 %", "200"},
      {"100 %", "100"}, {"50 %", "50"},   {"25 %", "25"},   {"10 %", "10"}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(MainMenus::Caption(menus_->Zoom(i + 1)), entries[i].first);
    EXPECT_EQ(menus_->Zoom(i + 1)->data().toString(), entries[i].second);
  }
  EXPECT_TRUE(menus_->Zoom(9)->isSeparator());
  EXPECT_EQ(MainMenus::Caption(menus_->Zoom(10)), "Fit in Window");
  EXPECT_EQ(menus_->Zoom(10)->data().toString(), "-1");
  EXPECT_EQ(MainMenus::Caption(menus_->Zoom(11)), "Fit Width");
  // A failing layout step is stepped over.
  menus_->BuildZoomMenu([] { throw std::runtime_error("no box"); });
  // Still eleven after two runs, because BuildZoomMenu edits the actions made by the constructor
  // and adds none.
  EXPECT_EQ(menus_->Menu("miZoomMain")->actions().size(), 11);
}

TEST_F(Menus, TopMenusDisabledAndEnabledTogether) {
  menus_->SetTopMenusEnabled(false);
  for (QAction* a : window_->menuBar()->actions()) EXPECT_FALSE(a->isEnabled());
  EXPECT_TRUE(menus_->Item("miExit")->isEnabled());  // items keep their own state
  menus_->SetTopMenusEnabled(true);
  for (QAction* a : window_->menuBar()->actions()) EXPECT_TRUE(a->isEnabled());
}

TEST_F(Menus, ClicksReportNameAndIndex) {
  QSignalSpy clicked(menus_, &MainMenus::Clicked);
  QSignalSpy mru(menus_, &MainMenus::MRUClicked);
  QSignalSpy zoom(menus_, &MainMenus::ZoomClicked);
  // SetMenus was not called, so the clicks depend only on the connections made while building.
  menus_->Item("miExit")->trigger();
  menus_->Item("piDocProperties")->trigger();
  menus_->MRU(3)->trigger();
  menus_->Zoom(10)->trigger();
  // Exactly two: the recent and zoom clicks must not be reported through Clicked as well.
  ASSERT_EQ(clicked.count(), 2);
  EXPECT_EQ(clicked.at(0).at(0).toString(), "miExit");
  EXPECT_EQ(clicked.at(1).at(0).toString(), "piDocProperties");
  ASSERT_EQ(mru.count(), 1);
  EXPECT_EQ(mru.at(0).at(0).toInt(), 3);
  ASSERT_EQ(zoom.count(), 1);
  EXPECT_EQ(zoom.at(0).at(0).toInt(), 10);
}

}  // namespace
}  // namespace shell
