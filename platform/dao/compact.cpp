/*
 * Copies a database into a new file with VACUUM INTO and keeps the copy only if it proves whole.
 * Rows per table are counted in the source first, while it is held exclusively; the copy is then
 * reopened, checked for integrity and counted the same way. A DaoError once copying has begun
 * removes the destination.
 */
#include <QFile>
#include <QFileInfo>
#include <map>

#include "platform/dao/connection.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/maintenance.h"
#include "platform/dao/sql_shape.h"

namespace dao {
namespace {

std::map<QString, long long> rowCounts(detail::Connection& c) {
  std::map<QString, long long> counts;
  QStringList tables;
  {
    detail::Statement s =
        c.prepare(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table'"),
                  detail::Access::Internal);
    while (s.step()) tables << s.value(0).toString();
  }
  for (const QString& t : tables) {
    counts[t] =
        c.scalar(QStringLiteral("SELECT count(*) FROM ") + detail::quoteName(t)).toLongLong();
  }
  return counts;
}

// The source's connect string opens the copy too, since the password is stored in a table and is
// copied along. Comparing the maps catches a missing or extra table as well as a differing count.
void verifyCopy(const QString& destination, const QString& connect,
                const std::map<QString, long long>& expected) {
  auto copy = detail::Connection::open(destination, true, true, connect);
  if (copy->scalar(QStringLiteral("PRAGMA integrity_check")).toString() != QLatin1String("ok")) {
    throw DaoError::make(err::CannotOpenDatabase, destination);
  }
  if (rowCounts(*copy) != expected) throw DaoError::make(err::CannotOpenDatabase, destination);
}

}  // namespace

void compactDatabase(const QString& source, const QString& destination, const QString&, int,
                     const QString& sourceConnect) {
  if (destination.isEmpty() || !QFileInfo(QFileInfo(destination).absolutePath()).isDir()) {
    throw DaoError::make(err::InvalidPath, destination);
  }
  if (QFileInfo::exists(destination)) throw DaoError::make(err::DatabaseExists);

  auto src = detail::Connection::open(source, true, true, sourceConnect);
  const auto counts = rowCounts(*src);
  bool written = false;
  try {
    if (src->readOnly()) src->exec(QStringLiteral("PRAGMA query_only=OFF"));
    detail::Statement vacuum =
        src->prepare(QStringLiteral("VACUUM INTO ?1"), detail::Access::Internal);
    vacuum.bindAll({destination});
    // Set before the step, because a step that fails can leave part of the file behind.
    written = true;
    vacuum.step();
    // Dropped before close(), which finalizes the connection's statements; on a failure, leaving
    // the try block does this.
    vacuum = detail::Statement();
    src->exec(QStringLiteral("PRAGMA query_only=ON"));
    src->close();
    verifyCopy(destination, sourceConnect, counts);
  } catch (const DaoError& e) {
    src->close();
    if (written) QFile::remove(destination);
    if (e.number() == err::DiskFull || e.number() == err::FileInUse) throw;
    throw DaoError::make(err::CannotOpenDatabase, destination);
  }
}

}  // namespace dao
