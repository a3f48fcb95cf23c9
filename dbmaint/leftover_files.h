#pragma once
// What an interrupted compaction or file replacement of the tool leaves
// beside a database file of the archive: the compacted copy and its
// journal, the replacement's temporary file, and a journal whose database
// has gone (it would be rolled back into the next file to take the name).
// They are removed by their exact names; a link among them is removed as a
// link, never followed.

#include <QString>
#include <QStringList>

namespace dbmaint::LeftoverFiles {

// The names beside `databasePath` that can hold such leftovers.
QStringList NamesBeside(const QString& databasePath);

// Removes the leftovers beside `databasePath`; the names removed.
QStringList RemoveBeside(const QString& databasePath);

}  // namespace dbmaint::LeftoverFiles
