#pragma once
// The maintenance tool's program-wide values, written by the main window
// when a database opens.

#include <QString>

namespace dbmaint {

// The log file beside the open main database; empty while none is open, and
// nothing is logged then.
extern QString g_sLogFileName;
// The password that opened the main database, used for every sub database
// and every compaction.
extern QString g_sDatabasePassword;

}  // namespace dbmaint
