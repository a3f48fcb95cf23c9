#pragma once
// frmMain.ShowControls, the pane layout a command-mode client chooses: which
// regions, lists, tabs and menus a set of layout flags shows.

#include <cstdint>

namespace shell {

enum LayoutFlag : std::int16_t {
  LAYOUT_TREE = 1,           // folder tree; only together with LAYOUT_DOCLIST
  LAYOUT_DOCLIST = 2,        // document list
  LAYOUT_COOLBAR = 4,        // band bar
  LAYOUT_MENUS = 8,          // miOptions, miSelection, miImage, miHelp
  LAYOUT_SEARCHLIST = 16,    // search-result list
  LAYOUT_KEEPBANDROOM = 128  // the band bar's room stays at the top when it is hidden
};

// The outcome of the flags, step by step. Tabs are numbered 1 (documents)
// and 2 (search results).
struct ShowControlsPlan {
  bool HiddenSearchList = false;  // m_bHiddenSearchList
  bool HiddenDocList = false;     // m_bHiddenDocList
  bool CoolBarShown = false;      // g_bCoolBarShown
  bool TreeVisible = false;
  bool TabStripVisible = false;
  int SelectedTab = 1;
  bool DocListVisible = false;
  bool SearchListVisible = false;
  bool SplitterHVisible = false;
  bool SplitterVVisible = false;
  bool CoolBarVisible = false;
  bool MenusVisible = false;
};

ShowControlsPlan PlanShowControls(std::int16_t flags, int selectedTab);

}  // namespace shell
