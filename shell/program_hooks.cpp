#include "shell/program_hooks.h"

#include <QTreeWidget>

#include "database/archive_passwords.h"
#include "database/dao_session.h"
#include "database/state/database_globals.h"
#include "folders/main_folders.h"
#include "folders/view_keys.h"
#include "foundations/file_operations.h"
#include "foundations/log_writer.h"
#include "foundations/message_boxes.h"
#include "foundations/registry.h"
#include "platform/com/guid.h"
#include "platform/com/registration.h"
#include "platform/dao/dao_error.h"
#include "reader/reader_edition.h"
#include "shell/bars/main_toolbars.h"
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
  if (frmMain* main = frmMain::Current()) step(*main);
}

QStringList openWords(std::int32_t& errorNumber, QString& errorDescription) {
  if (!g_dbMain.isOpen()) return {};
  try {
    return settings::readWords(g_dbMain);
  } catch (const dao::DaoError& e) {
    errorNumber = e.number();
    errorDescription = e.description();
  }
  return {};
}

}  // namespace

bool InterimDBCheckVersion(const QString& path, bool /*checkSubDatabases*/) {
  return FileOperations::FileExists(path);
}

bool InterimDBInitialise(const QString& path) {
  // Nothing of an archive shown before stays on show under another one.
  onMain([](frmMain& main) {
    main.Viewer().DeInitViewer();
    main.Viewer().ShowViewer(false);
    folders::MainFolders& f = main.Folders();
    for (QTreeWidget* view : {f.tvFolders, f.lvFolders, f.lvSearchResults})
      folders::ClearKeyed(view);
  });
  DAOImpl::DBClosePicbase();
  // The reader never writes to an archive.
  const int error = DAOImpl::DBOpen(path, false, ReaderEdition,
                                    archive::connectString(archive::PasswordRole::Version5));
  if (error != 0) {
    User::WriteLog(QStringLiteral("Unable to open database %1 (%2)").arg(path).arg(error), true,
                   LOG_ERROR);
    User::ShowError(QStringLiteral("Unable to open database %1").arg(path), QString(), error);
    onMain([](frmMain& main) { main.SetCaption(); });
    return false;
  }
  User::WriteLog(QStringLiteral("Open database ") + path, true, LOG_INFO);
  onMain([](frmMain& main) {
    main.Folders().FoldersLoad(0, 0, true, false);
    main.SetCaption();
  });
  Registry::SetString(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                      QStringLiteral("Database"), path);
  onMain([](frmMain& main) { main.Menus().SetupMRU(); });
  return true;
}

void InstallProgramHooks() {
  HP::SetComponentLookup([](const QString& classId) {
    const std::optional<com::GUID> clsid = com::GuidFromString(classId);
    return clsid ? com::InprocServerPath(*clsid) : QString();
  });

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
      if (m.Folders().lvActiveRef->topLevelItemCount() > 0) m.Folders().SelectListItem(1, false);
    });
  };
  h.showViewer = [](bool show) { onMain([&](frmMain& m) { m.Viewer().ShowViewer(show); }); };
  h.enableCommands = [](bool enabled) { onMain([&](frmMain& m) { m.EnableCommands(enabled); }); };
  // Replaced by the database session's check and initialisation.
  h.dbCheckVersion = InterimDBCheckVersion;
  h.dbInitialise = InterimDBInitialise;
  h.readOnlyDatabase = [] { return g_bReadOnlyDatabase; };
  h.setUserMode = [](bool admin) { onMain([&](frmMain& m) { m.SetUserMode(admin); }); };
  h.words = openWords;
  h.selectListItem = [](int index) {
    onMain([&](frmMain& m) { m.Folders().SelectListItem(index, false); });
  };
  h.setState = [] { onMain([](frmMain& m) { m.SetState(); }); };
}

}  // namespace shell
