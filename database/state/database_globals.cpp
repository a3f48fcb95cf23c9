/*
 * Holds the process-wide database handles, their paths and the read-only flag.
 */
#include "database/state/database_globals.h"

dao::Database g_dbMain;
QString g_sOpenDatabase;
dao::Database g_dbSub;
QString g_sOpenSubDatabase;
bool g_bReadOnlyDatabase = false;
