/*
 * Turns search criteria into SQL with bound values, and re-checks barcodes in code.
 * BuildSearchQuery makes the statement once; ParentBatches splits the folders of a this-folder
 * search, and BatchStatement completes a copy for each batch. Typed text stays out of the SQL and
 * is bound by position, so each placeholder's number must equal its value's place in the list,
 * counted from 1. MatchBarcode is the stricter test for rows that BarcodePattern lets through.
 */
#include "search/search_query.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "foundations/user_utilities.h"

namespace search {

// Only the space character is a blank here; a tab or line break makes the text filled.
bool IsFilled(const QString& text) {
  for (QChar c : text)
    if (c != QLatin1Char(' ')) return true;
  return false;
}

namespace {

QString param(int n) { return QStringLiteral("?") + QString::number(n); }

QString trimBlanks(const QString& text) {
  qsizetype first = 0, last = text.size();
  while (first < last && text[first] == QLatin1Char(' ')) ++first;
  while (last > first && text[last - 1] == QLatin1Char(' ')) --last;
  return text.mid(first, last - first);
}

QString contained(const QString& text) { return QLatin1Char('*') + text + QLatin1Char('*'); }

// Collects clauses joined by WHERE / AND with their values.
class Clauses {
 public:
  explicit Clauses(SqlPart& out) : out_(out) {}
  // The number for the next placeholder: 4 when three values are held. It moves on only when add
  // appends values, so a clause with several placeholders must count on by itself.
  int next() const { return static_cast<int>(out_.values.size()) + 1; }
  void add(const QString& clause, const QVariantList& values = {}) {
    out_.sql += first_ ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
    first_ = false;
    out_.sql += clause;
    out_.values += values;
  }
  void add(const SqlPart& part) { add(part.sql, part.values); }

 private:
  SqlPart& out_;
  bool first_ = true;
};

// One column must hold all the words. Content's numbers follow those of Notes: "car red" from 3
// uses ?3 and ?4 for Notes, ?5 and ?6 for Content.
SqlPart bothColumns(const QString& text, int firstParam) {
  const SqlPart notes = BuildWordsLike(QStringLiteral("Notes"), text, firstParam);
  const SqlPart content = BuildWordsLike(QStringLiteral("Content"), text,
                                         firstParam + static_cast<int>(notes.values.size()));
  return {QStringLiteral("(") + notes.sql + QStringLiteral(" OR ") + content.sql + QLatin1Char(')'),
          notes.values + content.values};
}

}  // namespace

SqlPart BuildWordsLike(const QString& column, const QString& text, int firstParam) {
  const QString t = trimBlanks(User::RemoveQuotes(text));
  static const QRegularExpression cut(QStringLiteral("[ \r\n]+"));
  const QStringList words = t.split(cut, Qt::SkipEmptyParts);
  // Blanks alone ask for no run of blanks: the column only needs a value.
  if (words.isEmpty()) return {column + QStringLiteral(" LIKE ") + param(firstParam), {QStringLiteral("**")}};
  SqlPart part;
  part.sql = QStringLiteral("(");
  int n = firstParam;
  for (const QString& word : words) {
    if (n != firstParam) part.sql += QStringLiteral(" AND ");
    part.sql += column + QStringLiteral(" LIKE ") + param(n++);
    part.values << contained(word);
  }
  part.sql += QLatin1Char(')');
  return part;
}

QString BarcodePattern(const QString& barcode) {
  QString p = barcode;
  for (QChar& c : p)
    if (c == QLatin1Char('0') || c == QLatin1Char('O') || c == QLatin1Char('o')) c = QLatin1Char('?');
  return contained(p);
}

SearchQuery BuildSearchQuery(const SearchCriteria& c) {
  SearchQuery q;
  const bool barcode = IsFilled(c.barcode);
  q.withContent = barcode;
  SqlPart& w = q.where;
  w.sql = barcode ? QStringLiteral(
                        "SELECT ID, Name, Date, Parent, Notes, IsFolder, Template1, Page, Content "
                        "FROM Folders")
                  : QStringLiteral(
                        "SELECT ID, Name, Date, Parent, Notes, IsFolder, Template1, Page FROM Folders");
  Clauses clauses(w);
  if (IsFilled(c.name)) {
    const QString name = User::RemoveQuotes(c.name);
    clauses.add(QStringLiteral("Name LIKE ") + param(clauses.next()),
                {c.exactName ? name : contained(name)});
  }
  for (const QString& word : c.words) {
    if (!IsFilled(word)) continue;
    const QString pattern = contained(User::RemoveQuotes(word));
    QString clause = QStringLiteral("(");
    QVariantList values;
    for (int k = 1; k <= 5; ++k) {
      if (k > 1) clause += QStringLiteral(" OR ");
      // next() stands still until add, so k - 1 supplies the offset: from 2 the five columns use
      // ?2 to ?6. The pattern is bound five times to match.
      clause += QStringLiteral("Word%1 LIKE ").arg(k) + param(clauses.next() + k - 1);
      values << pattern;
    }
    clauses.add(clause + QLatin1Char(')'), values);
  }
  if (IsFilled(c.postal))
    clauses.add(QStringLiteral("Postal LIKE ") + param(clauses.next()),
                {contained(User::RemoveQuotes(c.postal))});
  if (IsFilled(c.notes)) clauses.add(bothColumns(c.notes, clauses.next()));
  // A barcode without content text still adds this clause. Its "**" patterns then require a value
  // in Notes or Content, which leaves out rows with nothing to re-check.
  if (IsFilled(c.content) || barcode) clauses.add(bothColumns(c.content, clauses.next()));
  if (barcode) {
    const int n = clauses.next();
    const QString pattern = BarcodePattern(c.barcode);
    clauses.add(QStringLiteral("((Content LIKE %1) OR (Notes LIKE %2))").arg(param(n), param(n + 1)),
                {pattern, pattern});
  }
  if (c.foldersOnly) clauses.add(QStringLiteral("IsFolder"));
  const int n = clauses.next();
  // Added without a condition, so the statement always has a WHERE that BatchStatement can extend
  // with AND.
  clauses.add(QStringLiteral("(Date IS NULL OR (%1 <= Date AND Date <= %2))").arg(param(n), param(n + 1)),
              {c.dateFrom, c.dateTo});
  return q;
}

std::vector<QList<std::int32_t>> ParentBatches(bool thisFolder, std::int32_t folderId,
                                               const QList<std::int32_t>& subFolders) {
  constexpr qsizetype kBatch = 50;
  // One empty batch, not none: it stands for a single statement without a parent restriction.
  if (!thisFolder || folderId <= 0) return {QList<std::int32_t>{}};
  // Starting with the folder itself drops it when a cycle in the tree lists it again.
  QSet<std::int32_t> seen{folderId};
  QList<std::int32_t> ids;
  ids.reserve(subFolders.size());
  for (std::int32_t id : subFolders)
    if (!seen.contains(id)) {
      seen.insert(id);
      ids << id;
    }
  std::vector<QList<std::int32_t>> batches;
  // The folder does not count towards the 50, so 120 subfolders give batches of 51, 50 and 20.
  batches.push_back({folderId});
  for (qsizetype i = 0; i < ids.size(); ++i) {
    if (i > 0 && i % kBatch == 0) batches.emplace_back();
    batches.back() << ids[i];
  }
  return batches;
}

SqlPart BatchStatement(const SearchQuery& query, const QList<std::int32_t>& parents) {
  // A copy, so the numbering of parents starts afresh after the query's own values in each batch.
  SqlPart s = query.where;
  if (!parents.isEmpty()) {
    s.sql += QStringLiteral(" AND Parent IN (");
    for (qsizetype i = 0; i < parents.size(); ++i) {
      if (i > 0) s.sql += QStringLiteral(", ");
      s.sql += param(static_cast<int>(s.values.size()) + 1);
      s.values << parents[i];
    }
    s.sql += QLatin1Char(')');
  }
  // This sorts within one batch; rows of different batches are not merged.
  s.sql += QStringLiteral(" ORDER BY IsFolder, Name");
  return s;
}

// Tries each position in the text, ignoring case and treating 0, O and o as equal. "1O0" matches
// "scan 100 end" at position 5, and matched receives "100", the text's own spelling. An empty
// barcode matches without setting matched; a text shorter than the barcode never matches.
bool MatchBarcode(const QString& text, const QString& barcode, QString* matched) {
  if (barcode.isEmpty()) return true;
  const qsizetype n = barcode.size();
  auto zeroLike = [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('O') || c == QLatin1Char('o'); };
  for (qsizetype at = 0; at + n <= text.size(); ++at) {
    qsizetype i = 0;
    for (; i < n; ++i) {
      const QChar b = barcode[i];
      const QChar t = text[at + i];
      if (zeroLike(b)) {
        if (!zeroLike(t)) break;
      } else if (b.toUpper() != t.toUpper()) {
        break;
      }
    }
    if (i == n) {
      if (matched) *matched = text.mid(at, n);
      return true;
    }
  }
  return false;
}

}  // namespace search
