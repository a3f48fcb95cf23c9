#pragma once
// The reader's OPENVPATH: the reader changes no folders, so a path opens a
// folder that exists and never makes one.

#include <QString>
#include <cstdint>

#include "folders/folder_paths.h"

namespace folders {
class MainFolders;
}

namespace reader {

// Resolves the path on the folder part's database without making anything.
// A name with no folder: 15 and id unchanged. The top level ("\" or ""),
// which is no folder row: 15 and id 0. Otherwise id becomes the folder's,
// the folder is opened in the document list with the document tab shown
// and its tree node made visible: 0. Throws dao::DaoError on a database
// failure and std::runtime_error when no database is open.
std::int16_t OpenExistingVirtualPath(folders::MainFolders& f, const QString& path, std::int32_t& id,
                                     const folders::PathPump& pump = {});

}  // namespace reader
