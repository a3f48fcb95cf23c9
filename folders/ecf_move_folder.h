#pragma once
// Moving one folder under another in the database, shared by the tree's drop
// and the external command that moves folders. The tree repair that goes
// with it is ECF::MoveFolder (ecf_move_folder_tree.h).

#include <cstdint>

namespace dao {
class Database;
}

namespace ECF {

// Result codes of MoveFolderRow.
inline constexpr int kMoveFolderDone = 0;      // moved, or already there
inline constexpr int kMoveFolderRefused = 15;  // an invalid folder reference

// Sets Parent of folder nId to nDestId (0: the top level, Null). 15 when nId
// is no folder, when nDestId is nId or lies below it, or when the chain of
// nDestId's parents loops or breaks off (a damaged database); 0 when moved or
// when it is there already. Database errors while writing are thrown
// (dao::DaoError) and leave the row as it was.
// `moved` (when given) tells whether the row was changed.
int MoveFolderRow(dao::Database& db, std::int32_t nId, std::int32_t nDestId,
                  bool* moved = nullptr);

}  // namespace ECF
