/*
 * Opens a folder for the channel, checking its id first so that a refused one leaves
 * g_lEcfFolderId as it was.
 */
#include "commandserver/ecf_folder_commands.h"

#include "commandserver/ecf_filing_window.h"
#include "commandserver/ecf_state.h"
#include "folders/item_keys.h"
#include "folders/main_folders.h"
#include "foundations/program_state/database_globals.h"

namespace ECF {

EcfResult SelectFolder(std::int32_t id) {
  QPointer<folders::MainFolders> f = Filing().folders;
  if (!f || !folders::IsValidFolder(g_dbMain, id)) return ECF_ERR_FOLDER;
  g_lEcfFolderId = id;
  f->FoldersLoad(id, 0, true, false);
  // Asked again in case the folder part went during the load.
  if (f) f->ExpandNode(id, f->tvFolders);
  return ECF_OK;
}

}  // namespace ECF
