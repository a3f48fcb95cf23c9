#pragma once
// ECF_CMD_NEWDB: a new main database made and opened (main program only;
// the reader creates no database).

#include <QString>

#include "commandserver/ecf_results.h"

namespace ECF {

// 0 created, 11 something is there already (a dangling link too) or an
// error, 3 refused. g_bEcfDatabaseLoaded is brought up to date on every
// road.
EcfResult NewDatabase(const QString& file);

// Installs NEWDB's operation.
void InstallNewDatabaseCommand();

}  // namespace ECF
