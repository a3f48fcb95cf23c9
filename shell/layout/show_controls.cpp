/*
 * Turns the layout bits and the current tab into a complete plan of what to show, without touching
 * a window.
 */
#include "shell/layout/show_controls.h"

namespace shell {

ShowControlsPlan PlanShowControls(std::int16_t flags, int selectedTab) {
  auto has = [flags](int bit) { return (flags & bit) != 0; };
  ShowControlsPlan p;
  p.HiddenSearchList = !has(LAYOUT_SEARCHLIST);
  p.HiddenDocList = !has(LAYOUT_DOCLIST);
  p.CoolBarShown = has(LAYOUT_COOLBAR) || has(LAYOUT_KEEPBANDROOM);
  p.TreeVisible = has(LAYOUT_TREE) && has(LAYOUT_DOCLIST);
  p.SelectedTab = selectedTab;
  // The tab is settled before the lists' visibility is worked out from it. If its list is absent
  // it moves to the other one, so flags 16 with tab 1 give tab 2; without lists it stays.
  if (has(LAYOUT_SEARCHLIST) && has(LAYOUT_DOCLIST)) {
    p.TabStripVisible = true;
  } else if (has(LAYOUT_SEARCHLIST)) {
    if (p.SelectedTab == 1) p.SelectedTab = 2;
  } else if (has(LAYOUT_DOCLIST)) {
    if (p.SelectedTab == 2) p.SelectedTab = 1;
  }
  p.DocListVisible = has(LAYOUT_DOCLIST) && p.SelectedTab == 1;
  p.SearchListVisible = has(LAYOUT_SEARCHLIST) && p.SelectedTab == 2;
  p.SplitterHVisible = has(LAYOUT_TREE) && has(LAYOUT_DOCLIST);
  p.SplitterVVisible = has(LAYOUT_DOCLIST) || has(LAYOUT_SEARCHLIST);
  p.CoolBarVisible = has(LAYOUT_COOLBAR);
  p.MenusVisible = has(LAYOUT_MENUS);
  return p;
}

}  // namespace shell
