#pragma once
// Program-wide values of the database session that every layer reads: the
// open main database and the one open sub database, each with its path, and
// the read-only flag of the main database. Only the session (DAOImpl) opens
// and closes them, so an object and its path always agree: both set, or a
// closed object and "". User-interface thread only.

#include <QString>
#include <cstdint>

#include "platform/dao/database.h"

// The open main database; closed when none is open.
extern dao::Database g_dbMain;
// Full path of the open main database; empty when none is open.
extern QString g_sOpenDatabase;
// Counts every opening and closing of the main database: a value kept
// across a pause that pumps events tells whether the same opening is still
// the one in use (a path alone would not tell a reopening).
extern std::uint64_t g_nMainDatabaseSession;
// The one open sub database; closed when none is open.
extern dao::Database g_dbSub;
// Full path of the open sub database; empty when none is open.
extern QString g_sOpenSubDatabase;
// The main database was opened read-only (file or medium read-only, or
// locked). Set by the main database's opening only.
extern bool g_bReadOnlyDatabase;
