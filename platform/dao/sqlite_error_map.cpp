/*
 * Turns an SQLite result code, its message and the authorizer's recorded refusal into one
 * DaoError. The primary code picks the error first. The message text is parsed only for codes
 * without a case of their own and for constraint failures other than unique, primary key and rowid
 * ones. That parsing relies on SQLite's English wording, so its tests have to follow the text
 * SQLite produces.
 */
#include "platform/dao/sqlite_error_map.h"

#include <sqlite3.h>

#include <QRegularExpression>

namespace dao::detail {
namespace {

// Finds prefix anywhere in the message, not just at its start, and gives the trimmed rest, or an
// empty string when it is absent.
QString after(const QString& message, const QString& prefix) {
  const qsizetype at = message.indexOf(prefix);
  return at < 0 ? QString() : message.mid(at + prefix.size()).trimmed();
}

DaoError fromMessage(const QString& message) {
  // Tried before the wording tests, so that words in a trigger's text cannot send it elsewhere:
  // "DAO-3315 Items.Code" becomes error 3315 with "Items.Code".
  static const QRegularExpression trigger(QStringLiteral("^DAO-(\\d+) (.*)$"));
  if (const auto m = trigger.match(message); m.hasMatch()) {
    return DaoError::make(m.captured(1).toInt(), m.captured(2));
  }
  if (message.startsWith(QLatin1String("no such table:"))) {
    return DaoError::make(err::TableNotFound, after(message, QStringLiteral("no such table:")));
  }
  if (message.startsWith(QLatin1String("no such column:"))) {
    // An unknown name counts as a parameter without a value. The count is fixed at 1, as SQLite's
    // message names a single column.
    return DaoError::make(err::TooFewParameters, QStringLiteral("1"));
  }
  if (message.startsWith(QLatin1String("ambiguous column name:"))) {
    return DaoError::make(err::AmbiguousField, after(message, QStringLiteral("name:")));
  }
  if (message.startsWith(QLatin1String("no such function:")) ||
      message.startsWith(QLatin1String("wrong number of arguments to function"))) {
    return DaoError::make(err::UndefinedFunction, message.section(QLatin1Char(':'), 1).trimmed());
  }
  if (message.contains(QLatin1String("already exists"))) {
    // Indexes are split off first; in "table Items already exists" word 1 is the name, "Items".
    if (message.startsWith(QLatin1String("index"))) return DaoError::make(err::IndexExists);
    return DaoError::make(err::TableExists, message.section(QLatin1Char(' '), 1, 1));
  }
  if (message.startsWith(QLatin1String("duplicate column name"))) {
    return DaoError::make(err::FieldExists);
  }
  if (message.contains(QLatin1String("syntax error")) ||
      message.contains(QLatin1String("unrecognized token")) ||
      message.contains(QLatin1String("incomplete input"))) {
    return DaoError::make(err::SyntaxError, message);
  }
  // Unrecognized text, such as "NOT NULL constraint failed: ...", is passed on whole.
  return DaoError::make(err::Reserved, message);
}

}  // namespace

DaoError mapSqliteError(int rc, const QString& message, const QString& path, Denial denial) {
  // SQLite reports some refusals of the authorizer as plain errors
  // ("access to ... is prohibited", "not authorized to use function").
  if (denial != Denial::None && (rc & 0xFF) == SQLITE_ERROR) rc = SQLITE_AUTH;
  // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT, 517, gives 5,
  // SQLITE_BUSY.
  switch (rc & 0xFF) {
    case SQLITE_AUTH:
      switch (denial) {
        case Denial::ReadOnly:
          return DaoError::make(err::ReadOnly);
        case Denial::HiddenTable:
          // The denial does not carry the table's name, so the argument stays empty.
          return DaoError::make(err::TableNotFound, QString());
        case Denial::Function:
          return DaoError::make(err::UndefinedFunction, QString());
        default:
          return DaoError::make(err::InvalidStatement);
      }
    case SQLITE_READONLY:
      return DaoError::make(err::ReadOnly);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return DaoError::make(err::Locked);
    case SQLITE_NOTADB:
      return DaoError::make(err::UnrecognizedFormat, path);
    case SQLITE_CORRUPT:
      return DaoError::make(err::CannotOpenDatabase, path);
    case SQLITE_FULL:
      return DaoError::make(err::DiskFull);
    case SQLITE_IOERR:
      return DaoError::make(err::DiskError);
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
      return DaoError::make(err::FileInUse, path);
    case SQLITE_TOOBIG:
      return DaoError::make(err::FieldTooSmall);
    case SQLITE_NOMEM:
      return DaoError::make(err::ResourceExceeded);
    case SQLITE_MISMATCH:
      return DaoError::make(err::TypeMismatch);
    case SQLITE_RANGE:
      return DaoError::make(err::InvalidArgument);
    case SQLITE_CONSTRAINT:
      // These compare the whole rc, so the caller must pass the extended code: a bare
      // SQLITE_CONSTRAINT would go by its message and "UNIQUE constraint failed" would end as
      // Reserved.
      if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY ||
          rc == SQLITE_CONSTRAINT_ROWID) {
        return DaoError::make(err::DuplicateKey);
      }
      return fromMessage(message);
    default:
      return fromMessage(message);
  }
}

}  // namespace dao::detail
