#include "database/state/database_globals.h"

QString g_sOpenDatabase;
