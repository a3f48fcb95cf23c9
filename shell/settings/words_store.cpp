#include "shell/settings/words_store.h"

#include "foundations/user_utilities.h"
#include "shell/settings/settings_rules.h"

namespace settings {

QStringList readWords(dao::Database& db) {
  QStringList words;
  dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT WORD FROM WORDS ORDER BY WORD ASC"));
  for (; !rs.eof(); rs.moveNext())
    words.append(User::NullToString(rs.value(QStringLiteral("WORD"))));
  return words;
}

void replaceWords(dao::Database& db, const QString& text) {
  const QStringList words = wordsFromText(text);
  db.beginTrans();
  try {
    db.execute(QStringLiteral("DELETE FROM WORDS"));
    for (const QString& word : words) {
      db.execute(QStringLiteral("INSERT INTO WORDS (WORD) VALUES (?1)"), {word});
    }
    db.commitTrans();
  } catch (...) {
    try {
      db.rollback();
    } catch (...) {
    }
    throw;
  }
}

}  // namespace settings
