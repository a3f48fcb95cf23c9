/*
 * Swaps the stored word list: the text is parsed first, then one transaction deletes the rows and
 * inserts the words.
 */
#include "shell/settings/words_store.h"

#include "database/store_transaction.h"
#include "foundations/user_utilities.h"
#include "shell/settings/settings_rules.h"

namespace settings {

void replaceWords(dao::Database& db, const QString& text) {
  const QStringList words = wordsFromText(text);
  database::StoreTransaction level(db);
  db.execute(QStringLiteral("DELETE FROM WORDS"));
  for (const QString& word : words) {
    // Bound as a parameter, so quotes in a word need no escaping.
    db.execute(QStringLiteral("INSERT INTO WORDS (WORD) VALUES (?1)"), {word});
  }
  level.commit();
}

}  // namespace settings
