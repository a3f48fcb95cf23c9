// First, Previous, Next and Last: pages of the focused strip, else items of
// the list on show.

#include <QWidget>

#include "foundations/program_state/program_globals.h"
#include "viewer/active_list.h"
#include "viewer/main_viewer.h"
#include "viewer/viewer_math.h"

namespace viewer {

// Turns the four move commands into a page jump or a list selection. Each command does nothing
// while busy(), then asks viewPortHasFocus() which of the two is meant. With the strip focused the
// target number goes to JumpToPage, which ignores numbers outside the document, so they are not
// checked here. Otherwise the neighbouring or outermost item of the active list is selected and
// clicked.
bool MainViewer::viewPortHasFocus() const {
  QWidget* window = picViewPort->window();
  QWidget* active = window ? window->focusWidget() : nullptr;
  const bool ecf = n_.ecfMode ? n_.ecfMode() : g_bEcfMode;
  return active && m_bMultiPageView && !ecf && active == picViewPort;
}

void MainViewer::GoFirstItem() {
  if (busy()) return;
  if (viewPortHasFocus()) return JumpToPage(1);
  ActiveList* list = n_.activeList;
  if (!list || list->ItemCount() < 1) return;
  list->SelectOnlyItem(1);
  list->EnsureVisible(1);
  list->ItemClick(1);
}

void MainViewer::GoPreviousItem() {
  if (busy()) return;
  if (viewPortHasFocus()) return JumpToPage((long long)CurrentPageIndex - 1);
  ActiveList* list = n_.activeList;
  if (!list || list->SelectedIndex() < 1) return;
  const int n = list->SelectedIndex() - 1;
  if (n <= 0) return;
  list->SelectOnlyItem(n);
  list->ItemClick(n);
  list->EnsureVisible(n);
}

void MainViewer::GoNextItem() {
  if (busy()) return;
  if (viewPortHasFocus()) return JumpToPage((long long)CurrentPageIndex + 1);
  ActiveList* list = n_.activeList;
  if (!list || list->SelectedIndex() < 1) return;
  const int n = list->SelectedIndex() + 1;
  if (n > list->ItemCount()) return;
  list->SelectOnlyItem(n);
  list->ItemClick(n);
  list->EnsureVisible(n);
}

void MainViewer::GoLastItem() {
  if (busy()) return;
  // Slot 0 of PageTable holds no page: 7 entries mean 6 pages, so the last is 6. An empty table
  // gives -1, which JumpToPage ignores.
  if (viewPortHasFocus()) return JumpToPage((long long)PageTable.size() - 1);
  ActiveList* list = n_.activeList;
  // The real count, also past 32767 items.
  const int n = list ? list->ItemCount() : 0;
  if (n < 1) return;
  list->SelectOnlyItem(n);
  list->ItemClick(n);
  list->EnsureVisible(n);
}

}  // namespace viewer
