#pragma once
// SQLite's result codes and messages turned into the layer's error numbers.

#include <QString>

#include "platform/dao/dao_error.h"

namespace dao::detail {

// Why the authorizer refused a statement, so its error can be told apart.
enum class Denial { None, ReadOnly, Statement, HiddenTable, Function };

// The error for SQLite result code rc (extended) with its message; path is
// the database file, named in file errors.
DaoError mapSqliteError(int rc, const QString& message, const QString& path, Denial denial);

// The prefix of messages raised by the layer's own triggers:
// "DAO-<number> <table>.<field>".
inline constexpr const char* kTriggerPrefix = "DAO-";

}  // namespace dao::detail
