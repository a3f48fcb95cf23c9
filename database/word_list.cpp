/*
 * Copies the predefined words into a plain list in one forward pass.
 */
#include "database/word_list.h"

#include "platform/dao/recordset.h"

namespace archive {

QStringList ReadWords(dao::Database& db) {
  QStringList words;
  dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT WORD FROM WORDS ORDER BY WORD ASC"));
  // With no rows the loop never runs and the list stays empty.
  for (; !rs.eof(); rs.moveNext()) words.append(rs.value(QStringLiteral("WORD")).toString());
  return words;
}

}  // namespace archive
