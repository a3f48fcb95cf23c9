#pragma once
// Program-wide values of the main database session that lower layers read.
// The session sets them when it opens or closes a main database.
// User-interface thread only.

#include <QString>

// Full path of the open main database; empty when none is open.
extern QString g_sOpenDatabase;
