/*
 * Defines the two shared strings, both empty until assigned.
 */
#include "dbmaint/globals.h"

namespace dbmaint {

QString g_sLogFileName;
QString g_sDatabasePassword;

}  // namespace dbmaint
