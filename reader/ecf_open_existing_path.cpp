/*
 * Looks a path up in the database and, only when it ends at a valid folder, loads that folder into
 * the list and expands its tree node.
 */
#include "reader/ecf_open_existing_path.h"

#include <stdexcept>

#include "commandserver/ecf_results.h"
#include "folders/item_keys.h"
#include "folders/main_folders.h"

namespace reader {

std::int16_t OpenExistingVirtualPath(folders::MainFolders& f, const QString& path, std::int32_t& id,
                                     const folders::PathPump& pump) {
  dao::Database* db = f.hooks.database ? f.hooks.database() : nullptr;
  if (db == nullptr) throw std::runtime_error("No database is open.");
  const std::int32_t found = folders::VirtualPathId(*db, path, pump);
  if (found < 0) return ECF::ECF_ERR_FOLDER;
  // Assigned before the check below, so the top level hands back id 0 along with its error.
  id = found;
  // The top level has no row of its own: nothing to open.
  if (found == 0 || !folders::IsValidFolder(*db, found)) return ECF::ECF_ERR_FOLDER;
  f.FoldersLoad(found, 0, true, false);
  f.ExpandNode(found, f.tvFolders);
  return ECF::ECF_OK;
}

}  // namespace reader
