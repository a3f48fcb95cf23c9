/*
 * Runs a search chosen in the modal dialog and then shows its first entry. SearchDocuments stays
 * busy across the dialog and RunChosenSearch, and leaves the busy scope before ShowFirstHit
 * touches the list. The dialog and the folder part are held in QPointers and tested again after
 * calls that run events, since handlers may destroy them.
 */
#include "search/search_command.h"

#include <QCoreApplication>
#include <QPointer>
#include "folders/list_view.h"

#include "folders/main_folders.h"
#include "foundations/program_state/occupied.h"
#include "platform/ui/work_windows.h"
#include "search/dlg_search.h"
#include "search/dlg_search_msg.h"

namespace search {

folders::ListRow* FirstListEntry(folders::ListView* list) {
  return list && list->topLevelItemCount() > 0 ? list->topLevelItem(0) : nullptr;
}

void RunChosenSearch(dlgSearch* dialog, QWidget* owner, bool silent) {
  QPointer<dlgSearch> d(dialog);
  if (!d) return;
  QPointer<dlgSearchMsg> msg;
  if (!silent) {
    msg = new dlgSearchMsg(d, owner);
    msg->setAttribute(Qt::WA_DeleteOnClose, false);
    ui::ShowWorkWindow(*msg);
  }
  QCoreApplication::processEvents();
  if (d) {
    if (d->m_nSearchMode == 1)
      d->Search();
    else if (d->m_nSearchMode == 2)
      d->SimpleSearch();
  }
  // The search may have destroyed the window, which leaves msg null. deleteLater waits for the
  // event loop, so a handler of the window still on the stack can finish.
  if (msg) {
    msg->hide();
    msg->deleteLater();
  }
}

void ShowFirstHit(folders::MainFolders* part, bool searched) {
  QPointer<folders::MainFolders> p(part);
  try {
    if (!p) return;
    folders::ListView* list = p->lvActiveRef;
    if (list && list->isVisible() && list->isEnabled()) list->setFocus();
    // setFocus runs focus handlers, so the part is tested again.
    if (!searched || !p) return;
    p->lvActiveRef_ItemAction(FirstListEntry(p->lvActiveRef));
  } catch (...) {
    // Showing the first hit is a courtesy: its failures are ignored.
  }
}

void SearchDocuments(QWidget* mainWindow, const std::function<dlgSearch*()>& dialog) {
  if (g_bOccupied) return;
  int mode = 0;
  QPointer<folders::MainFolders> part;
  {
    shell::BusyScope busy(mainWindow);
    QPointer<dlgSearch> d(dialog ? dialog() : nullptr);
    if (!d) return;
    part = d->mainFolders;
    d->exec();
    if (!d) return;
    mode = d->m_nSearchMode;
    if (mode == 1 || mode == 2) RunChosenSearch(d, mainWindow, false);
  }
  ShowFirstHit(part, mode >= 1);
}

}  // namespace search
