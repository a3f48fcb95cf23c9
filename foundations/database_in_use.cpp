/*
 * Supplies one fixed sentence telling the user the database is held elsewhere.
 */
#include "foundations/database_in_use.h"

namespace User {

QString DatabaseInUseText() {
  return QStringLiteral("Another program is using the database. Please try again later.");
}

}  // namespace User
