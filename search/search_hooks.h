#pragma once
// What the search dialog needs of the main window: its lists, the admin
// mode and whether the recognition engine is ready. A hook not set is a
// step that does nothing (no lists) or answers false.

#include <functional>

namespace folders {
class MainFolders;
}

namespace search {

struct SearchHooks {
  // frmMain's folder part: lvSearchResults, lvFake, the tab strip.
  std::function<folders::MainFolders*()> mainFolders;
  // frmMain.m_bAdminMode.
  std::function<bool()> adminMode;
  // The contents criteria work: g_bOcrAvailable, or always in the reader.
  std::function<bool()> contentsAvailable;
};

SearchHooks& Hooks();

}  // namespace search
