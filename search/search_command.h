#pragma once
// The user's search command and the steps the command server shares with
// it: the chosen search run with the searching window up, and the first hit
// shown afterwards.

#include <functional>

class QWidget;
class QTreeWidget;
class QTreeWidgetItem;
class dlgSearch;

namespace folders {
class MainFolders;
}

namespace search {

// The search dlgSearch.m_nSearchMode names (1 advanced, 2 simple, else
// none), with the searching window owned by `owner` shown for it unless
// silent. Events are pumped once before the search starts.
void RunChosenSearch(dlgSearch* dialog, QWidget* owner, bool silent);

// After a search command: the active list takes the focus when it is
// visible and enabled; then, when a search ran, its first entry is shown
// (none: the viewer is cleared). Failures are ignored.
void ShowFirstHit(folders::MainFolders* part, bool searched);

// frmMain.SearchDocuments: nothing while busy; otherwise busy while the
// dialog (from `dialog`, loaded when needed) is up modally and its search
// runs, then the first hit.
void SearchDocuments(QWidget* mainWindow, const std::function<dlgSearch*()>& dialog);

// The list's first entry, or null. (The one place this module touches list
// items directly.)
QTreeWidgetItem* FirstListEntry(QTreeWidget* list);

}  // namespace search
