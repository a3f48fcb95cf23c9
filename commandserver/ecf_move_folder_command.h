#pragma once
// MOVEFOLDER: a folder under the folder a path names (main program only).

#include <QString>
#include <cstdint>

#include "commandserver/ecf_results.h"

namespace ECF {

// Moves folder id under the folder a path names, making missing folders of
// the path (they stay when the move is refused): 0 or 15.
EcfResult MoveFolderToPath(std::int32_t id, const QString& path, bool reload);

}  // namespace ECF
