#include "shell/search_wiring.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>

#include "commandserver/ecf_search_commands.h"
#include "folders/folder_paths.h"
#include "folders/main_folders.h"
#include "foundations/program_state/database_globals.h"
#include "search/dlg_search.h"
#include "search/search_command.h"
#include "shell/dispatch/action_ids.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/frm_main.h"

namespace shell {

void WireSearch(frmMain& main, std::function<dlgSearch*()> dialog) {
  QPointer<frmMain> window(&main);
  Dispatcher& dispatch = main.Dispatch();
  dispatch.Register(kActionSearch, [window, dialog] {
    if (window) search::SearchDocuments(window, dialog);
    // The commands follow the list the search left on show (a refused one
    // keeps the list it found).
    if (window) window->SetState();
  });
  // The folder pop-up has opened the folder under the mouse: the search runs
  // over that folder and its subfolders, and the box is cleared afterwards.
  dispatch.RegisterItem(QStringLiteral("piSearch"), [window, dialog] {
    if (!window) return;
    QPointer<dlgSearch> d(dialog ? dialog() : nullptr);
    if (!d) return;
    d->cbThisFolderOnly->setChecked(true);
    window->Dispatch().Action(kActionSearch);
    if (d) d->cbThisFolderOnly->setChecked(false);
  });
  ECF::SearchCommandHooks hooks;
  hooks.mainWindow = &main;
  hooks.loadDialog = dialog;
  hooks.virtualPathId = [](const QString& path) {
    return folders::VirtualPathId(g_dbMain, path, [] { QCoreApplication::processEvents(); });
  };
  hooks.getParent = [window]() -> std::int32_t {
    return window ? window->Folders().GetParent() : 0;
  };
  ECF::InstallSearchCommands(std::move(hooks));
}

}  // namespace shell
