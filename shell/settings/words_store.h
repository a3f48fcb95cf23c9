#pragma once
// The predefined search words of a main database, table Words: read in the
// database's order, and replaced as a whole.

#include <QString>
#include <QStringList>

#include "platform/dao/database.h"

namespace settings {

// "SELECT WORD FROM WORDS ORDER BY WORD ASC"; a Null word reads as "".
// Throws dao::DaoError.
QStringList readWords(dao::Database& db);

// Replaces every row by the words of `text` (see wordsFromText) in one
// transaction: on any error nothing is changed and the error is thrown on.
void replaceWords(dao::Database& db, const QString& text);

}  // namespace settings
