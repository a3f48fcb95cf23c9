#pragma once
// The predefined search words of a main database (table Words), in the
// database's order: the one reader the settings, scan, import and search
// dialogs share.

#include <QStringList>

#include "platform/dao/database.h"

namespace archive {

// "SELECT WORD FROM WORDS ORDER BY WORD ASC"; a Null word reads as "".
// Throws dao::DaoError.
QStringList ReadWords(dao::Database& db);

}  // namespace archive
