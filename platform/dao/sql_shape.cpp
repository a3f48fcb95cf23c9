/*
 * Sorts SQL text by kind of statement and takes simple SELECTs apart, working on a flat run of
 * tokens instead of a grammar. The hub is analysed: it gets the kind from kindOf and, for a
 * SELECT, the pieces from shapeOf, and keeps both for the thread; statementKind and analyseSelect
 * read from it, and requireSelect goes through statementKind. isBlankSql calls the tokenizer
 * directly. shapeOf sets singleTable only after its last check, so a text that fails one comes out
 * as not single-table.
 */
#include "platform/dao/sql_shape.h"

#include "platform/dao/dao_error.h"

#include <QSet>
#include <unordered_map>
#include <vector>

namespace dao::detail {
namespace {

// start and length point into the source text, so what the text field drops (the case of a word,
// the quotes of a name) can be cut out of the source again.
struct Token {
  enum Kind { Word, Quoted, String, Number, Param, Punct, Semicolon } kind;
  qsizetype start;
  qsizetype length;
  QString text;  // Word: upper case; Quoted: the name; Punct: the character
  // Parentheses open around the token; both brackets of a pair carry the outer depth. In
  // "count(*)" the star has 1, the other three tokens 0.
  int depth;
};

bool isWordStart(QChar c) { return c.isLetter() || c == u'_' || c.unicode() >= 0x80; }
bool isWordChar(QChar c) { return isWordStart(c) || c.isDigit() || c == u'$'; }

std::vector<Token> tokenize(const QString& s) {
  std::vector<Token> out;
  int depth = 0;
  const qsizetype n = s.size();
  qsizetype i = 0;
  // Gives the position after the closing mark and the text between, with a doubled mark read as
  // one: 'it''s' yields it's. A "]" has no doubled form and ends the name at once. With no closing
  // mark the token runs to the end of the text.
  auto closeQuoted = [&](QChar close, qsizetype from) {
    qsizetype j = from;
    QString name;
    while (j < n) {
      if (s[j] == close) {
        if (close != u']' && j + 1 < n && s[j + 1] == close) {
          name += close;
          j += 2;
          continue;
        }
        return std::pair{j + 1, name};
      }
      name += s[j++];
    }
    return std::pair{n, name};
  };
  while (i < n) {
    const QChar c = s[i];
    if (c.isSpace()) {
      ++i;
    } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
      while (i < n && s[i] != u'\n') ++i;
    } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
      const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
      i = end < 0 ? n : end + 2;
    } else if (c == u'\'') {
      const auto [end, value] = closeQuoted(u'\'', i + 1);
      out.push_back({Token::String, i, end - i, value, depth});
      i = end;
    } else if (c == u'"' || c == u'`' || c == u'[') {
      const QChar close = c == u'[' ? QChar(u']') : c;
      const auto [end, name] = closeQuoted(close, i + 1);
      out.push_back({Token::Quoted, i, end - i, name, depth});
      i = end;
    } else if (isWordStart(c)) {
      qsizetype j = i;
      while (j < n && isWordChar(s[j])) ++j;
      out.push_back({Token::Word, i, j - i, s.mid(i, j - i).toUpper(), depth});
      i = j;
    } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
      qsizetype j = i;
      while (j < n && (s[j].isLetterOrNumber() || s[j] == u'.')) ++j;
      out.push_back({Token::Number, i, j - i, s.mid(i, j - i), depth});
      i = j;
    } else if (c == u'?' || c == u':' || c == u'@' || c == u'$') {
      qsizetype j = i + 1;
      while (j < n && isWordChar(s[j])) ++j;
      out.push_back({Token::Param, i, j - i, s.mid(i, j - i), depth});
      i = j;
    } else if (c == u';') {
      out.push_back({Token::Semicolon, i, 1, QString(c), depth});
      ++i;
    } else {
      // A ")" steps down before it is stored and a "(" steps up after, which gives both the outer
      // depth. A stray ")" leaves the depth at 0, so the words after it still count as top level.
      if (c == u')') depth = depth > 0 ? depth - 1 : 0;
      out.push_back({Token::Punct, i, 1, QString(c), depth});
      if (c == u'(') ++depth;
      ++i;
    }
  }
  return out;
}

// word must be in upper case, as the tokens are. A quoted name does not match, so a column written
// "Order" is not read as a keyword.
bool isWord(const Token& t, const char* word) {
  return t.kind == Token::Word && t.text == QLatin1String(word);
}

const QSet<QString>& aggregates() {
  static const QSet<QString> set{"COUNT", "SUM", "AVG", "MIN", "MAX", "TOTAL", "GROUP_CONCAT"};
  return set;
}

// Words that cannot be a bare table name or alias here; without them the WHERE in "FROM Folders
// WHERE" would be taken for an alias.
const QSet<QString>& clauseWords() {
  static const QSet<QString> set{"WHERE",     "ORDER",  "LIMIT",  "GROUP", "HAVING",  "UNION",
                                 "INTERSECT", "EXCEPT", "WINDOW", "JOIN",  "NATURAL", "LEFT",
                                 "RIGHT",     "FULL",   "INNER",  "CROSS", "OUTER",   "INDEXED",
                                 "NOT",       "ON",     "USING"};
  return set;
}

// "f.ID, f.*" passes; "length(Name)" fails at its bracket and "Name AS L" at AS, since only a
// comma or the end may follow an item.
bool plainSelectList(const std::vector<Token>& t, std::size_t from, std::size_t to) {
  // Items separated by commas; each "*", name, or name "." (name | "*").
  std::size_t i = from;
  while (i < to) {
    const auto isName = [&](std::size_t k) {
      return k < to && (t[k].kind == Token::Quoted ||
                        (t[k].kind == Token::Word && !clauseWords().contains(t[k].text) &&
                         t[k].text != QLatin1String("AS")));
    };
    const auto isStar = [&](std::size_t k) {
      return k < to && t[k].kind == Token::Punct && t[k].text == QLatin1String("*");
    };
    const auto isDot = [&](std::size_t k) {
      return k < to && t[k].kind == Token::Punct && t[k].text == QLatin1String(".");
    };
    if (isStar(i)) {
      ++i;
    } else if (isName(i)) {
      ++i;
      if (isDot(i)) {
        if (!(isName(i + 1) || isStar(i + 1))) return false;
        i += 2;
      }
    } else {
      return false;
    }
    if (i == to) return true;
    if (!(t[i].kind == Token::Punct && t[i].text == QLatin1String(","))) return false;
    ++i;
  }
  // Reached for an empty list or one that ends in a comma.
  return false;
}

}  // namespace

static StatementKind kindOf(const QString& sql) {
  const auto tokens = tokenize(sql);
  if (tokens.empty() || tokens.front().kind == Token::Semicolon) return StatementKind::Empty;
  // After WITH and its tables (all in parentheses) comes the statement itself.
  const bool with = isWord(tokens.front(), "WITH");
  // Without WITH the first token alone decides. With it, deeper tokens are passed over: in "WITH
  // t(x) AS (SELECT 1) DELETE ..." the SELECT has depth 1, so DELETE is the answer.
  for (const Token& t : tokens) {
    if (with && t.depth != 0) continue;
    if (isWord(t, "SELECT")) return StatementKind::Select;
    if (isWord(t, "INSERT") || isWord(t, "REPLACE")) return StatementKind::Insert;
    if (isWord(t, "UPDATE")) return StatementKind::Update;
    if (isWord(t, "DELETE")) return StatementKind::Delete;
    if (!with) break;
  }
  return StatementKind::Other;
}

// An early return leaves singleTable false but may leave alias filled, so read singleTable first.
// A SELECT that begins with WITH is turned away at the first check.
static SelectShape shapeOf(const QString& sql) {
  SelectShape shape;
  const auto t = tokenize(sql);
  if (t.empty() || !isWord(t[0], "SELECT")) return shape;
  std::size_t listStart = 1;
  if (listStart < t.size() && isWord(t[listStart], "DISTINCT")) return shape;
  if (listStart < t.size() && isWord(t[listStart], "ALL")) ++listStart;

  // Only a FROM at depth 0 ends the list; that of a subselect inside the list lies deeper.
  std::size_t from = listStart;
  while (from < t.size() && !(t[from].depth == 0 && isWord(t[from], "FROM"))) ++from;
  if (from >= t.size() || from == listStart) return shape;

  // Looks at every depth, so an aggregate in a subselect of the list counts too. The bracket is
  // required, so that a column merely named Count passes; "OVER w" has none and is caught below by
  // its WINDOW clause.
  for (std::size_t i = listStart; i < from; ++i) {
    if (t[i].kind == Token::Param) return shape;
    if (t[i].kind == Token::Word && (isWord(t[i], "OVER") || aggregates().contains(t[i].text)) &&
        i + 1 < from && t[i + 1].kind == Token::Punct && t[i + 1].text == QLatin1String("(")) {
      return shape;
    }
  }

  // FROM table [AS] [alias] then the end, WHERE, ORDER BY or LIMIT.
  std::size_t i = from + 1;
  if (i >= t.size() || !(t[i].kind == Token::Quoted ||
                         (t[i].kind == Token::Word && !clauseWords().contains(t[i].text)))) {
    return shape;
  }
  // A word's text is in upper case, so the caller's spelling is cut from the source.
  const QString table = t[i].kind == Token::Quoted ? t[i].text : sql.mid(t[i].start, t[i].length);
  ++i;
  if (i < t.size() && isWord(t[i], "AS")) ++i;
  if (i < t.size() && (t[i].kind == Token::Quoted ||
                       (t[i].kind == Token::Word && !clauseWords().contains(t[i].text)))) {
    shape.alias = t[i].kind == Token::Quoted ? t[i].text : sql.mid(t[i].start, t[i].length);
    ++i;
  }
  // A comma, a JOIN or the dot of "main.Folders" ends the reading here.
  if (i < t.size() && !(t[i].kind == Token::Semicolon || isWord(t[i], "WHERE") ||
                        isWord(t[i], "ORDER") || isWord(t[i], "LIMIT"))) {
    return shape;
  }
  bool inOrderBy = false;
  for (std::size_t k = i; k < t.size(); ++k) {
    // A GROUP BY or UNION inside a subselect of the WHERE clause does not touch the outer rows.
    if (t[k].depth != 0) continue;
    if (t[k].kind == Token::Word &&
        (t[k].text == QLatin1String("GROUP") || t[k].text == QLatin1String("HAVING") ||
         t[k].text == QLatin1String("UNION") || t[k].text == QLatin1String("INTERSECT") ||
         t[k].text == QLatin1String("EXCEPT") || t[k].text == QLatin1String("WINDOW"))) {
      return shape;
    }
    if (isWord(t[k], "ORDER")) inOrderBy = true;
    if (isWord(t[k], "LIMIT")) inOrderBy = false;
    // A number counts only right after BY or a comma, so "ORDER BY ID + 1" is no position. LIMIT
    // has cleared the flag, which keeps the 10 of "LIMIT 5, 10" out.
    if (inOrderBy && t[k].kind == Token::Number && k > 0 &&
        (isWord(t[k - 1], "BY") || (t[k - 1].kind == Token::Punct && t[k - 1].text == ","))) {
      shape.orderByPosition = true;
    }
  }

  shape.singleTable = true;
  shape.table = table;
  const qsizetype listBegin = t[listStart].start;
  shape.selectList = sql.mid(listBegin, t[from].start - listBegin).trimmed();
  shape.fromOnward = sql.mid(t[from].start);
  shape.plainColumns = plainSelectList(t, listStart, from);
  return shape;
}

namespace {

// Every recordset asks both questions of its text, and lists and searches
// open the same few texts again and again: the answers are kept per thread
// for the texts seen last, so the tokenizer runs once per text.
struct Analysis {
  StatementKind kind;
  SelectShape shape;
};

// The reference holds only until the next new text on this thread, which may clear the map; both
// callers copy from it at once. Being per thread, the map needs no lock.
const Analysis& analysed(const QString& sql) {
  constexpr std::size_t kKept = 256;
  thread_local std::unordered_map<QString, Analysis> kept;
  if (const auto found = kept.find(sql); found != kept.end()) return found->second;
  if (kept.size() >= kKept) kept.clear();
  const StatementKind kind = kindOf(sql);
  SelectShape shape = kind == StatementKind::Select ? shapeOf(sql) : SelectShape{};
  return kept.emplace(sql, Analysis{kind, std::move(shape)}).first->second;
}

}  // namespace

StatementKind statementKind(const QString& sql) { return analysed(sql).kind; }

SelectShape analyseSelect(const QString& sql) { return analysed(sql).shape; }

// Stricter than StatementKind::Empty, which looks at the first token only: "; SELECT 1" is Empty
// there but not blank here.
bool isBlankSql(const QString& text) {
  for (const Token& t : tokenize(text)) {
    if (t.kind != Token::Semicolon) return false;
  }
  return true;
}

// The reverse of reading a quoted name: a"b becomes "a""b", which the tokenizer turns back into
// a"b.
QString quoteName(const QString& name) {
  QString q = name;
  q.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

void requireSelect(const QString& sql) {
  switch (statementKind(sql)) {
    case StatementKind::Select:
      return;
    case StatementKind::Insert:
    case StatementKind::Update:
    case StatementKind::Delete:
      throw DaoError::make(err::InvalidOperation);
    default:
      throw DaoError::make(err::InvalidStatement);
  }
}

}  // namespace dao::detail
