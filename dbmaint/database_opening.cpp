#include "dbmaint/database_opening.h"

#include "conversion/db_conversion.h"
#include "database/archive_passwords.h"
#include "dbmaint/c_database.h"
#include "dbmaint/sys_operations.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/database.h"
#include "platform/dao/lock_wait.h"

namespace dbmaint {

namespace {

// Whether another program holds the file: its open fails for the lock, not
// for a password or the file's contents.
bool heldElsewhere(const QString& path) {
  try {
    dao::Database::open(path, false, true, archive::connectString(archive::PasswordRole::Version5))
        .close();
  } catch (const dao::DaoError& e) {
    return e.held();
  }
  return false;
}

}  // namespace

OpenOutcome OpenMainDatabase(CDatabase& database, const QString& path) {
  using archive::PasswordRole;
  OpenOutcome out;
  conversion::DBConversion conversion;
  QString password;
  // One wait for another program's hold, whatever the open tries: each try
  // after it fails at once.
  const dao::LockWaitBudget oneWait(dao::lockWaitBounds().readMs);
  out.version = conversion.GetDatabaseVersion(path, archive::password(PasswordRole::Version4),
                                              archive::password(PasswordRole::Version5));
  // A held file is neither missing nor of another password.
  if (out.version != 5 && out.version != 4 && heldElsewhere(path)) {
    out.version = 0;
    out.held = true;
    return out;
  }
  if (out.version == 5) {
    password = archive::password(PasswordRole::Version5);
  } else if (out.version == 4) {
    password = archive::password(PasswordRole::Version4);
  } else {
    const QString tenvaro = archive::password(PasswordRole::Tenvaro);
    out.version = conversion.GetTvDatabaseVersion(path, tenvaro);
    SysOperations::SetReadOnly(path, false);
    if (database.OpenDatabase(database.ConnectString(path, tenvaro), false)) {
      database.m_bShowErrors = true;
      out.opened = true;
      out.password = tenvaro;
      return out;
    }
  }
  SysOperations::SetReadOnly(path, false);
  database.m_bShowErrors = true;
  if (database.OpenDatabase(database.ConnectString(path, password), false)) {
    out.opened = true;
    out.password = password;
  }
  return out;
}

}  // namespace dbmaint
