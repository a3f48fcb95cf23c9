#pragma once
// Reading many rows by id with a few statements.

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

namespace dao {
class Database;
class Recordset;
}  // namespace dao

namespace archive {

// Opens `head` followed by "?1, ?2, ...)" forward-only for each run of at
// most 100 of ids (a statement's parameters are limited), with the run's
// ids as its values, and hands each recordset to `read`. Throws
// dao::DaoError.
void ForEachIdRun(dao::Database& db, const QList<std::int32_t>& ids, const QString& head,
                  const std::function<void(dao::Recordset& rs)>& read);

}  // namespace archive
