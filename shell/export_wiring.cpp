/*
 * Builds the export part and connects it in both directions. Its hooks let it read the window's
 * lists, database, stored pictures and save dialog, and the commands registered with the
 * dispatcher start its export. The caller owns the returned part, while the registered commands
 * keep only a plain pointer to it, so it must live as long as they can run.
 */
#include "shell/export_wiring.h"

#include <QTreeWidget>

#include "database/main_store.h"
#include "database/picture_load.h"
#include "folders/main_folders.h"
#include "foundations/program_state/occupied.h"
#include "output/main_export.h"
#include "search/find_path.h"
#include "foundations/log_writer.h"
#include "shell/dispatch/action_ids.h"
#include "shell/dispatch/dispatcher.h"
#include "shell/file_print.h"
#include "shell/frm_main.h"
#include "viewer/main_viewer.h"

namespace shell {

std::unique_ptr<output::MainExport> WireExport(frmMain& main) {
  output::ExportHooks h;
  h.mainWindow = [&main]() -> QWidget* { return &main; };
  h.activeList = [&main] { return main.Folders().lvActiveRef; };
  h.mainDatabase = [&main] {
    // The database hook is looked up at each call, so one set or replaced after the wiring still
    // counts; an unset hook gives null.
    return main.Folders().hooks.database ? main.Folders().hooks.database() : nullptr;
  };
  h.occupied = [] { return g_bOccupied; };
  h.setOccupied = [&main](bool occupied, bool setFocus) { main.SetOccupied(occupied, setFocus); };
  h.multiExport = [&main] { return main.MultiExport(); };
  // The search's folder path, its "\" separators as the export's "/"; a path
  // that cannot be read (a missing folder, a Parent cycle) is logged and the
  // row goes to the chosen folder itself.
  h.findPath = [&main](std::int32_t parent, bool fileSafe, std::int32_t baseId) {
    dao::Database* db = main.Folders().hooks.database ? main.Folders().hooks.database() : nullptr;
    if (!db) return QString();
    try {
      return search::FindPath(*db, parent, fileSafe, baseId).replace(QLatin1Char('\\'), QLatin1Char('/'));
    } catch (const std::exception& e) {
      User::WriteLog(QStringLiteral("Unable to find the folder path of [%1]: %2")
                         .arg(parent)
                         .arg(QString::fromUtf8(e.what())),
                     true, LOG_ERROR);
      // An empty path is the signal for "no folder path", the same result as without a database,
      // so one unreadable row does not stop the export with an exception.
      return QString();
    }
  };
  h.openDocument = [&main](std::int32_t id, QString& file) {
    return main.Store().OpenDocument(id, file);
  };
  h.storedPicture = [](std::int32_t id, QByteArray& bytes) {
    return DAOImpl::DBReadPicture(id, bytes);
  };
  h.pictureHeld = [](std::int32_t id) { return DAOImpl::DBPictureHeld(id); };
  h.showSave = [&main](const output::ExportHooks::SaveDialog& settings) {
    // A new dialog for each call, so no earlier name carries over. After a cancel the returned
    // name is empty, unless CancelError is set, in which case the exception passes through to the
    // export.
    FilePrint dialog(&main);
    dialog.InitDir = settings.InitDir;
    dialog.DialogTitle = settings.DialogTitle;
    dialog.CancelError = settings.CancelError;
    dialog.DefaultExt = settings.DefaultExt;
    dialog.Filter = settings.Filter;
    dialog.Flags = settings.Flags;
    dialog.ShowSave();
    return dialog.FileName;
  };
  h.ocrImage = [&main]() { return main.OcrImage(); };
  h.entriesStand = [&main](const QStringList& keys) { return main.Folders().EntriesStand(keys); };
  auto part = std::make_unique<output::MainExport>(main.Viewer(), std::move(h));
  output::MainExport* raw = part.get();
  viewer::MainViewer& viewer = main.Viewer();
  Dispatcher& dispatch = main.Dispatch();
  dispatch.Register(kActionExport, [raw] { raw->ExportSelection(false); });
  dispatch.RegisterItem(QStringLiteral("piExport"), [raw, &main, &viewer] {
    // Only search results with a multipage document on show export with true. Any other case goes
    // through the dispatcher to the command registered above, which exports with false.
    if (main.Folders().lvActiveRef == main.Folders().lvSearchResults && viewer.m_bMultiPageView)
      raw->ExportSelection(true);
    else
      main.Dispatch().Action(kActionExport);
  });
  dispatch.RegisterItem(QStringLiteral("piExport2"),
                        [raw, &viewer] { raw->ExportSelection(viewer.m_bMultiPageView); });
  return part;
}

}  // namespace shell
