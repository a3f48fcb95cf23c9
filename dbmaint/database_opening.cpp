#include "dbmaint/database_opening.h"

#include "conversion/db_conversion.h"
#include "database/archive_passwords.h"
#include "dbmaint/c_database.h"
#include "dbmaint/sys_operations.h"

namespace dbmaint {

OpenOutcome OpenMainDatabase(CDatabase& database, const QString& path) {
  using archive::PasswordRole;
  OpenOutcome out;
  conversion::DBConversion conversion;
  QString password;
  out.version = conversion.GetDatabaseVersion(path, archive::password(PasswordRole::Version4),
                                              archive::password(PasswordRole::Version5));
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
