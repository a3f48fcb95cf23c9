/*
 * Gives the start-up sequence its operations by filling the shared hook set with small lambdas.
 * Most pass through onMain, which looks up the current main window at each call, so the hooks can
 * be installed before that window exists. Without a window such a hook does nothing, and those
 * that report success return false. The word list, cache size, memo support and read-only hooks
 * work without the window.
 */
#include "shell/program_hooks.h"

#include <QTreeWidget>

#include "database/main_session.h"
#include "database/word_list.h"
#include "folders/main_folders.h"
#include "foundations/program_state/database_globals.h"
#include "platform/com/guid.h"
#include "platform/com/registration.h"
#include "platform/dao/dao_error.h"
#include "shell/bars/main_toolbars.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/frm_main.h"
#include "shell/hp.h"
#include "shell/layout/main_layout.h"
#include "shell/main_startup.h"
#include "shell/menus/main_menus.h"
#include "shell/settings/words_store.h"
#include "viewer/main_viewer.h"
#include "viewer/viewer_globals.h"

namespace shell {

namespace {

// Runs `step` on the main window when there is one.
template <typename F>
void onMain(F&& step) {
  // The step runs before onMain returns, which is why the hooks below can capture their parameters
  // and result variables by reference.
  if (frmMain* main = frmMain::Current()) step(*main);
}

// An empty list can mean no open database, a failed read or simply no words. Only a DaoError sets
// the two error arguments, so the caller must clear them beforehand to tell a failure apart.
QStringList openWords(std::int32_t& errorNumber, QString& errorDescription) {
  if (!g_dbMain.isOpen()) return {};
  try {
    return archive::ReadWords(g_dbMain);
  } catch (const dao::DaoError& e) {
    errorNumber = e.number();
    errorDescription = e.description();
  }
  return {};
}

}  // namespace

void InstallProgramHooks() {
  HP::SetComponentLookup([](const QString& classId) {
    // Text that does not parse as a GUID gives an empty path, without a registration lookup.
    const std::optional<com::GUID> clsid = com::GuidFromString(classId);
    return clsid ? com::InprocServerPath(*clsid) : QString();
  });

  // Filled in place: a hook not assigned here keeps whatever it held before.
  StartupHooks& h = Hooks();
  h.loadGeometry = [] { onMain([](frmMain& m) { m.LoadGeometry(); }); };
  h.placeSplitters = [] { onMain([](frmMain& m) { m.Layout().PlaceDragBars(); }); };
  h.initListViews = [] { onMain([](frmMain& m) { m.Folders().InitListViews(); }); };
  h.setToolbars = [](bool admin) { onMain([&](frmMain& m) { m.Toolbars().SetToolbars(admin); }); };
  h.setMenus = [](bool admin) { onMain([&](frmMain& m) { m.Menus().SetMenus(admin); }); };
  h.initViewer = [] {
    onMain([](frmMain& m) {
      m.Viewer().InitViewPort();
      m.Viewer().InitViewer(nullptr, true);
    });
  };
  h.applyCacheSize = [](std::int32_t size) { viewer::SetCacheSetting(size); };
  h.selectFirstItem = [] {
    onMain([](frmMain& m) {
      // An empty list is left without a selection; item 1 is asked for only when there is at least
      // one row.
      if (m.Folders().lvActiveRef->topLevelItemCount() > 0) m.Folders().SelectListItem(1, false);
    });
  };
  h.showViewer = [](bool show) { onMain([&](frmMain& m) { m.Viewer().ShowViewer(show); }); };
  h.enableCommands = [](bool enabled) { onMain([&](frmMain& m) { m.EnableCommands(enabled); }); };
  h.dbCheckVersion = [](const QString& path, bool checkSubDatabases) {
    // Remains false when there is no main window, so a check that could not run counts as not
    // done.
    bool done = false;
    onMain([&](frmMain& m) { done = m.Session().DBCheckVersion(path, checkSubDatabases); });
    return done;
  };
  // The start-up logs the outcome itself.
  h.addMemoSupport = [](const QString& path) {
    try {
      return database::MainSession::EnableMemoSupport(path);
    } catch (const std::exception&) {
      // Any standard exception becomes a plain false, so it does not break off the start-up.
      return false;
    }
  };
  h.dbInitialise = [](const QString& path) {
    bool open = false;
    onMain([&](frmMain& m) { open = m.Session().DBInitialise(path); });
    return open;
  };
  h.openDatabaseCommand = [] {
    // Goes through the dispatcher by menu item name, so the start-up runs whatever handler is
    // registered for that item.
    onMain([](frmMain& m) { m.Dispatch().MenuClicked(QStringLiteral("miOpenDB")); });
  };
  h.readOnlyDatabase = [] { return g_bReadOnlyDatabase; };
  h.setUserMode = [](bool admin) { onMain([&](frmMain& m) { m.SetUserMode(admin); }); };
  h.words = openWords;
  h.selectListItem = [](int index) {
    onMain([&](frmMain& m) { m.Folders().SelectListItem(index, false); });
  };
  h.setState = [] { onMain([](frmMain& m) { m.SetState(); }); };
}

}  // namespace shell
