/*
 * Looks up the path of the folder above an item and remembers it by that folder's number, so items
 * in the same folder share one walk up the tree.
 */
#include "dbmaint/folder_paths.h"

#include "dbmaint/c_database.h"

namespace dbmaint {

ProblemCode FolderPaths::Of(std::int32_t id, const QVariant& parent, QString& path) {
  if (!CDatabase::Connected(db_.m_AdoCnMain)) return 0;
  path.clear();
  const std::int32_t above = CDatabase::ParentOf(id, parent);
  if (const auto known = known_.find(above); known != known_.end()) {
    path = known->second.path;
    return known->second.code;
  }
  const ProblemCode code = db_.VirtualFolderPath(above, path);
  // Failures are kept as well, so later items below a broken folder get the same code without
  // another walk.
  known_.emplace(above, Known{path, code});
  return code;
}

}  // namespace dbmaint
