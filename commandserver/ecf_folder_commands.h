#pragma once
// The commands that open and move folders: OPENINBOX, VPATHID, MOVEFOLDER.

#include <QString>
#include <cstdint>

#include "commandserver/ecf_results.h"

namespace ECF {

// Opens the folder a path names (nothing is created; -1 when a folder is
// missing) and carries out the view: 0 first, 1 next, 2 last, 3 previous
// item, 4 nothing; another folder always shows its first item. 7 for an
// unknown view. documentId receives the document on show.
EcfResult OpenInbox(const QString& path, std::int16_t view, std::int32_t& documentId);
// Opens folder id and shows its node: 15 when id is no folder.
EcfResult SelectFolder(std::int32_t id);
// Moves folder id under the folder a path names, making missing folders of
// the path (they stay when the move is refused): 0 or 15.
EcfResult MoveFolderToPath(std::int32_t id, const QString& path, bool reload);

}  // namespace ECF
