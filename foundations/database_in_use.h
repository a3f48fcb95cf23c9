#pragma once
// The words for work refused because another program holds the database
// (its write, a file it keeps open exclusively) past the wait for it, as
// dao::DaoError::held() tells: the same wherever such a failure is told.

#include <QString>

namespace User {

// "Another program is using the database. Please try again later."
QString DatabaseInUseText();

}  // namespace User
