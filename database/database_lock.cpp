/*
 * Finds out whether a database opens by opening it and closing it at once, with exceptions turned
 * into error numbers. The lock question compares that number with one code, so a wrong password or
 * a missing file counts as not locked.
 */
#include "database/database_lock.h"

#include "database/archive_passwords.h"
#include "platform/dao/database.h"

namespace SysOperations {

int DatabaseTrialOpenError(const QString& databaseFile) {
  try {
    dao::Database::open(databaseFile, false, false,
                        archive::connectString(archive::PasswordRole::Version5))
        .close();
  } catch (const dao::DaoError& e) {
    return e.number();
  } catch (const std::exception&) {
    return dao::err::Reserved;
  }
  return 0;
}

bool IsDatabaseLocked(const QString& databaseFile) {
  return DatabaseTrialOpenError(databaseFile) == dao::err::FileInUse;
}

}  // namespace SysOperations
