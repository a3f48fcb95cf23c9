/*
 * Looks up the fixed password of each role and puts it behind the connect-string prefix; a value
 * outside the enum gives an empty password.
 */
#include "database/archive_passwords.h"

namespace archive {

QString password(PasswordRole role) {
  switch (role) {
    case PasswordRole::Version5:
      return QString::fromUtf8("\u00A9Wexlambiq");
    case PasswordRole::Version4:
      return QString::fromUtf8("\u00A9Quodrafe");
    case PasswordRole::Tenvaro:
      return QStringLiteral("Pelmorant");
  }
  return QString();
}

QString connectString(const QString& password) { return QStringLiteral(";PWD=") + password; }

}  // namespace archive
