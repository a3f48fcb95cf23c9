#pragma once
// Whether a folder that something is about to be filed under still stands.
// Another program may delete that folder at any moment; a row whose Parent
// names no folder is shown by no list and found by no search. So the check
// is made inside the very write transaction that files under the folder
// (a move, a merge, a copy, a new folder, an import's final write): its
// write lock serialises it with the delete's last transaction, which takes
// a folder's row only when nothing names it, so either the newcomer lies in
// the folder before the delete looks for the last time (and goes with it),
// or the folder is gone and the write is refused.

#include <QString>
#include <QtGlobal>

namespace dao {
class Database;
}

namespace archive {

// True when id is 0 or below (the top level always stands) or names a
// row of db's Folders that is a folder. Throws dao::DaoError when the row
// cannot be read.
bool FolderStands(dao::Database& db, qint32 id);

// FolderStands, or dao::DaoError 3021 with DestinationGoneText() (the
// refusal a move into a deleted folder answers).
void RequireFolderStands(dao::Database& db, qint32 id);

// "The destination folder no longer exists.", and whether an error is that
// refusal.
QString DestinationGoneText();
bool IsDestinationGone(int number, const QString& description);

}  // namespace archive
