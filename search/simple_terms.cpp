/*
 * One pass over the text builds the two term lists, which are then tested against a row's fields.
 * A list without terms holds one empty placeholder, which the matching has to skip.
 */
#include "search/simple_terms.h"

namespace search {

bool ParseSimpleSearch(const QString& text, QStringList& must, QStringList& mustNot) {
  must = QStringList{QString()};
  mustNot = QStringList{QString()};
  bool mustNotMark = false, inQuotes = false;
  bool haveMust = false, haveMustNot = false;
  QString term;
  auto store = [&] {
    if (!term.isEmpty()) {
      QStringList& list = mustNotMark ? mustNot : must;
      bool& have = mustNotMark ? haveMustNot : haveMust;
      // The first term overwrites the placeholder; later ones are appended.
      if (have) list << term;
      else list[0] = term;
      have = true;
      term.clear();
    }
    // Reset even when nothing was stored: in "- foo" the blank drops the mark, so foo becomes a
    // must term.
    mustNotMark = false;
    inQuotes = false;
  };
  for (QChar c : text) {
    const bool quote = c == QLatin1Char('"');
    // Signs count only outside quotes and before a term's first character, so a-b stays one term.
    if (c == QLatin1Char('-') && term.isEmpty() && !inQuotes) {
      mustNotMark = true;
    } else if (c == QLatin1Char('+') && term.isEmpty() && !inQuotes) {
      mustNotMark = false;
    } else if ((!inQuotes && (c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))) ||
               (quote && inQuotes)) {
      store();
    } else if (quote) {
      inQuotes = true;
    } else {
      term += c;
    }
  }
  // Read before store(), which clears inQuotes.
  const bool open = inQuotes;
  store();
  return !open;
}

namespace {

// Without this test the empty placeholder in mustNot would reject every row, since every string
// contains the empty string.
bool isBlank(const QString& term) {
  for (QChar c : term)
    if (c != QLatin1Char(' ')) return false;
  return true;
}

bool inAnyField(const SimpleFields& fields, const QString& term) {
  for (const QString& field : fields)
    if (field.contains(term, Qt::CaseInsensitive)) return true;
  return false;
}

}  // namespace

bool MatchesTerms(const SimpleFields& fields, const QStringList& must, const QStringList& mustNot) {
  for (const QString& term : must)
    if (!isBlank(term) && !inAnyField(fields, term)) return false;
  for (const QString& term : mustNot)
    if (!isBlank(term) && inAnyField(fields, term)) return false;
  return true;
}

}  // namespace search
