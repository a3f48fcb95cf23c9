#pragma once
// The commands that change the filing: DELETEDOC, DELETEFOLDER, MOVEDOC.
// Rows go through the editing operations; the lists, tree and viewer of
// the main window are kept in step.

#include <QString>
#include <cstdint>
#include <functional>

#include "commandserver/ecf_results.h"

namespace ECF {

// Deletes a document, or one page of a multipage document. 14 when id is
// no document or its picture cannot be reached (the list item then stays).
// removed is false when the document is there but a database error (a
// picture that cannot be deleted on a full disk) kept it whole.
EcfResult DeleteDocument(std::int32_t& id, bool& removed);
// Deletes a folder with everything below it: 3 in the mixed-content list,
// 15 for no folder, 16 cancelled, 31 when something had to stay.
EcfResult DeleteFolder(std::int32_t& id);
// Moves a whole document (a follow-up page moves its document) into the
// folder a path names, making missing folders: 14 when id is no document.
// The id is tested before the path makes anything.
EcfResult MoveDocument(std::int32_t id, const std::function<QString()>& path,
                       const std::function<bool()>& reload);

}  // namespace ECF
