#include "database/sub_database.h"

#include "database/archive_passwords.h"
#include "platform/dao/database.h"

#include <new>

namespace archive {

QString subDatabasePath(const QString& mainDatabasePath, qint32 id) {
  const qsizetype slash = std::max(mainDatabasePath.lastIndexOf(QLatin1Char('/')),
                                   mainDatabasePath.lastIndexOf(QLatin1Char('\\')));
  const qsizetype dot = mainDatabasePath.lastIndexOf(QLatin1Char('.'));
  const QString stem = dot > slash ? mainDatabasePath.left(dot) : mainDatabasePath;
  return stem + QLatin1Char('_') + QString::number(id) + QStringLiteral(".pdb");
}

int pictureDatabaseError(const QString& path) {
  int number = dao::err::WrongPassword;
  for (const PasswordRole role : {PasswordRole::Version5, PasswordRole::Version4}) {
    try {
      dao::Database db = dao::Database::open(path, false, true, connectString(role));
      db.openRecordset(QStringLiteral("SELECT * FROM PICTURES WHERE ID = NULL")).close();
      db.close();
      return 0;
    } catch (const dao::DaoError& e) {
      number = e.number();
      if (number != dao::err::WrongPassword) return number;
    } catch (const std::bad_alloc&) {
      return 7;
    } catch (const std::exception&) {
      return 51;
    }
  }
  return number;
}

}  // namespace archive
