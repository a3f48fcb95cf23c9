/*
 * Turns the path into a target folder id, hands the move to MoveFolder and, once that reports
 * done, refreshes the search results for the moved id.
 */
#include "commandserver/ecf_move_folder_command.h"

#include <QCoreApplication>

#include "commandserver/ecf_filing_window.h"
#include "folders/ecf_move_folder.h"
#include "folders/ecf_move_folder_tree.h"
#include "folders/folder_paths.h"
#include "folders/main_folders.h"
#include "foundations/program_state/database_globals.h"
#include "search/search_results_sync.h"

namespace ECF {

namespace {
void pump() { QCoreApplication::processEvents(); }
}  // namespace

EcfResult MoveFolderToPath(std::int32_t id, const QString& path, bool reload) {
  QPointer<folders::MainFolders> f = Filing().folders;
  if (!f) return ECF_ERR_FOLDER;
  const std::int32_t target = folders::OpenVirtualPathRows(g_dbMain, path, pump).id;
  // The path lookup is given pump, which runs pending events, so the window may be gone by now;
  // the QPointer is then null.
  if (!f) return ECF_ERR_FOLDER;
  const int result = ECF::MoveFolder(*f, id, target, reload);
  // What the search found below the folder lies elsewhere now.
  if (f && result == kMoveFolderDone)
    search::RefreshSearchResults(f->lvSearchResults, g_dbMain, {id});
  return EcfResult(result);
}

}  // namespace ECF
