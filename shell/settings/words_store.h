#pragma once
// The predefined search words of a main database, table Words, replaced as
// a whole (they are read by archive::ReadWords).

#include <QString>
#include <QStringList>

#include "platform/dao/database.h"

namespace settings {

// Replaces every row by the words of `text` (see wordsFromText) in one
// transaction: on any error nothing is changed and the error is thrown on.
void replaceWords(dao::Database& db, const QString& text);

}  // namespace settings
