#pragma once
// A light reading of the callers' SQL text: what kind of statement it is,
// whether a SELECT reads one table so that its rows can be edited, and the
// pieces needed to fetch those rows again by key. It tokenizes (string
// literals, quoted names and comments are skipped) but does not parse.

#include <QString>

namespace dao::detail {

enum class StatementKind { Empty, Select, Insert, Update, Delete, Other };

StatementKind statementKind(const QString& sql);

// A read takes a SELECT only: throws DaoError 3219 for a statement that
// changes rows, 3129 for any other.
void requireSelect(const QString& sql);

struct SelectShape {
  bool singleTable = false;      // one table, no DISTINCT, grouping, aggregate or union
  QString table;                 // the table as written, unquoted
  QString alias;                 // its alias, if any
  QString selectList;            // the text between SELECT and FROM
  QString fromOnward;            // the text from FROM to the end
  bool plainColumns = false;     // the select list holds only "*" and bare column names
  bool orderByPosition = false;  // ORDER BY names a column by its number
};

SelectShape analyseSelect(const QString& sql);

// True when text holds nothing but blanks, comments and semicolons.
bool isBlankSql(const QString& text);

// A name as an SQL identifier: in double quotes, inner quotes doubled.
QString quoteName(const QString& name);

}  // namespace dao::detail
