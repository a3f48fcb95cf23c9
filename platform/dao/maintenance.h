#pragma once
// Compaction and repair of database files. Neither may run on a file that
// is open anywhere (3051). Both write a new file and check it before it
// counts; the file they start from is never changed when they fail.

#include <QString>
#include <vector>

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

// What a repair kept of one table. Rows on pages SQLite cannot read are
// lost; their keys lie in the skipped ranges, so unreadable is at most the
// number of keys there (rows deleted before also left keys unused).
struct TableRepair {
  QString table;
  long long copied = 0;
  long long unreadable = 0;  // at most this many rows could not be read
  long long skippedRanges = 0;
  bool rulesLost = false;  // field rules unreadable: sizes and zero-length rules reset
};

struct RepairReport {
  long long copied = 0;
  std::vector<TableRepair> tables;
};

// Repairs a database file in place, as far as it can be read: SQLite keeps
// no repair of its own, so every row that SQLite can still read, whichever
// pages are damaged, is copied into a fresh file beside it, made from the
// layer's own description of the tables (field types, rules, indexes;
// nothing of the file's SQL text is run), with the autonumber counters and
// password. The new file must pass SQLite's integrity check before it
// replaces the old one in one rename. Needs no password. 3024 missing file,
// 3051 open elsewhere or its folder not writable, 3343 not one of this
// layer's databases, 3049 when not even the table list can be read or a
// step fails (its description names the step). Returns the rows copied;
// report, when given, says per table what was kept and what was lost, and
// each table is also logged (qInfo) with the rows that could not be read.
long long repairDatabase(const QString& path, RepairReport* report = nullptr);

}  // namespace dao
