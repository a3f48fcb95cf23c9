/*
 * Defines the shared session values, with empty paths and count 0.
 */
#include "foundations/program_state/database_globals.h"

dao::Database g_dbMain;
QString g_sOpenDatabase;
std::uint64_t g_nMainDatabaseSession = 0;
dao::Database g_dbSub;
QString g_sOpenSubDatabase;
bool g_bReadOnlyDatabase = false;
