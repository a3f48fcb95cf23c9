#pragma once
// The figures of the database information box: folders and non-folder rows
// of the open main database and the bytes its files take together.

#include <QtGlobal>

namespace database {

// With no main database open: nSize and nDocs 0, nFolders untouched, False.
// Otherwise nFolders and nDocs count the folder and non-folder rows (0 when
// a count fails) and nSize adds the main database file's length to that of
// every sub database file listed in Databases, found at its stored path or,
// failing that, by its file name beside the main database; one found in
// neither place is logged and left out. Totals are 64-bit: archives pass
// 2 GiB. Reads only.
bool DatabaseInfo(qint64& nSize, qint64& nDocs, qint64& nFolders);

}  // namespace database
