#pragma once
// Compaction and repair of database files. Neither may run on a file that
// is open anywhere (3051). Both write a new file and check it before it
// counts; the file they start from is never changed when they fail.

#include <QString>

namespace dao {

// Compacts source into the new file destination: the same tables, rows,
// autonumber counters and password, without free space. source opens
// exclusively with sourceConnect (3031, 3051, 3343, 3049 as for
// Database::open); destination must not exist (3204) and its folder must
// (3044). The copy must open with the same password, pass SQLite's integrity
// check and hold as many rows per table as the source, else it is deleted
// and the call fails with 3049. locale and options are taken for the
// callers' sake and change nothing: every database keeps the one text order.
void compactDatabase(const QString& source, const QString& destination,
                     const QString& locale = QString(), int options = 0,
                     const QString& sourceConnect = QString());

// Repairs a database file in place, as far as it can be read: SQLite keeps
// no repair of its own, so every row that still reads is copied with the
// schema, autonumber counters and password into a fresh file beside it,
// which must pass SQLite's integrity check before it replaces the old file
// in one rename. Needs no password. 3024 missing file, 3051 open elsewhere or
// its folder not writable, 3343 not one of this layer's databases, 3049 when
// not even the table list can be read. Returns the number of rows copied.
long long repairDatabase(const QString& path);

}  // namespace dao
