#include <sqlite3.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "platform/dao/connection.h"
#include "platform/dao/dao_error.h"
#include "platform/dao/file_header.h"
#include "platform/dao/maintenance.h"
#include "platform/dao/schema_catalog.h"
#include "platform/dao/sql_shape.h"
#include "platform/dao/value_convert.h"

namespace dao {
namespace {

using detail::Access;
using detail::Connection;
using detail::Statement;

// Runs one step of the repair; a failure says which step it was.
template <typename F>
auto step(const QString& path, const QString& what, F&& body) {
  try {
    return body();
  } catch (const DaoError& e) {
    switch (e.number()) {
      case err::ResourceExceeded:
      case err::DiskFull:
      case err::UnrecognizedFormat:
      case err::FileInUse:
        throw;
      default:
        break;
    }
    throw DaoError(err::CannotOpenDatabase,
                   QStringLiteral("Repair of '%1' failed while %2: %3 (%4)")
                       .arg(path, what, e.description())
                       .arg(e.number()));
  }
}

// Copies every row of one table that SQLite can still read. Rows are read
// in key order from both ends of a key range; where reading stops at a
// damaged page, the range between the last rows read is halved and each
// half is read the same way, so the rows on either side of any damaged
// page, first, last, inner or interior, are reached.
class TableSalvage {
 public:
  TableSalvage(Connection& from, Connection& to, const QString& table, bool keyColumn)
      : from_(from), to_(to) {
    const auto cols = detail::catalog::columnsOf(from, table, false);
    QStringList names;
    for (const auto& c : cols) names << detail::quoteName(c.name);
    const QString list = names.join(QStringLiteral(", "));
    const QString t = detail::quoteName(table);
    const QString select = QStringLiteral("SELECT _rowid_, %1 FROM %2 WHERE _rowid_ > ?1 AND "
                                          "_rowid_ < ?2 ORDER BY _rowid_ ")
                               .arg(list, t);
    up_ = from.prepare(select + QStringLiteral("ASC"), Access::Internal);
    down_ = from.prepare(select + QStringLiteral("DESC"), Access::Internal);
    count_ = int(cols.size());
    // Values go to ?1..?n, or ?2..?n+1 after the row id when no column carries it.
    offset_ = keyColumn ? 1 : 2;
    QStringList marks;
    for (int i = 1; i < count_ + offset_; ++i) marks << QStringLiteral("?%1").arg(i);
    write_ = to.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(t, keyColumn ? list : QStringLiteral("_rowid_, ") + list,
                                 marks.join(QStringLiteral(", "))),
                        Access::Internal);
  }

  // keyFloor: no key lies below it (0 for autonumbers); keyCeiling: the
  // highest key handed out, when known. They bound the count of lost keys in
  // ranges that reach the table's ends.
  void run(std::optional<long long> keyFloor, std::optional<long long> keyCeiling) {
    range(std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max());
    const long long low = keyFloor ? std::min(*keyFloor, minRead_ - 1) : minRead_ - 1;
    const long long high = keyCeiling ? std::max(*keyCeiling, maxRead_) : maxRead_;
    for (const auto& [a, b] : gaps_) {
      const long long from = std::max(a, low);
      const long long to = std::min(b, high + 1);
      if (to - from > 1) unreadable += to - from - 1;
    }
  }

  long long copied = 0;
  long long unreadable = 0;
  long long skipped = 0;

 private:
  static constexpr long long kProbeBudget = 200000;

  // Reads rows with lo < key < hi in one direction; the last key read (or
  // the bound it started from) and whether the range was read to its end.
  std::pair<long long, bool> sweep(long long lo, long long hi, bool ascending) {
    Statement& s = ascending ? up_ : down_;
    long long last = ascending ? lo : hi;
    ++probes_;
    s.reset();
    s.bind(1, QVariant(qlonglong(lo)));
    s.bind(2, QVariant(qlonglong(hi)));
    try {
      while (s.step()) {
        last = s.int64(0);
        minRead_ = std::min(minRead_, last);
        maxRead_ = std::max(maxRead_, last);
        copy(s);
      }
    } catch (const DaoError& e) {
      if (e.number() == err::ResourceExceeded) throw;
      return {last, false};
    }
    return {last, true};
  }

  void copy(const Statement& s) {
    sqlite3_stmt* w = write_.get();
    sqlite3_reset(w);
    if (offset_ == 2) sqlite3_bind_int64(w, 1, s.int64(0));
    for (int i = 0; i < count_; ++i) {
      sqlite3_bind_value(w, i + offset_, sqlite3_column_value(s.get(), i + 1));
    }
    const int rc = sqlite3_step(w);
    sqlite3_reset(w);
    if (rc == SQLITE_DONE) {
      ++copied;
    } else if ((rc & 0xFF) == SQLITE_NOMEM || (rc & 0xFF) == SQLITE_FULL ||
               (rc & 0xFF) == SQLITE_IOERR) {
      throw to_.error(rc);
    } else {
      ++unreadable;  // a row the new file refuses (a duplicate key) is lost too
    }
  }

  // Keys strictly between lo and hi.
  void range(long long lo, long long hi) {
    const auto width = [](long long a, long long b) {
      return static_cast<unsigned long long>(b) - static_cast<unsigned long long>(a);
    };
    if (width(lo, hi) <= 1) return;
    const auto [a, upDone] = sweep(lo, hi, true);
    if (upDone) return;
    const auto [b, downDone] = sweep(a, hi, false);
    if (downDone) return;
    const unsigned long long gap = width(a, b);
    if (gap <= 1) return;
    if (gap == 2 || probes_ >= kProbeBudget) {
      // Nothing more can be read here: the keys between are lost.
      gaps_.emplace_back(a, b);
      ++skipped;
      return;
    }
    const long long mid = static_cast<long long>(static_cast<unsigned long long>(a) + gap / 2);
    range(a, mid + 1);
    range(mid, b);
  }

  Connection& from_;
  Connection& to_;
  Statement up_;
  Statement down_;
  Statement write_;
  int count_ = 0;
  int offset_ = 1;
  long long probes_ = 0;
  long long minRead_ = std::numeric_limits<long long>::max();
  long long maxRead_ = 0;
  std::vector<std::pair<long long, long long>> gaps_;  // keys strictly between were lost
};

bool hasKeyColumn(const std::vector<detail::ColumnInfo>& cols) {
  for (const auto& c : cols) {
    if (c.autoIncrement) return true;
  }
  return false;
}

// A new, empty database file of the layer's beside path.
std::shared_ptr<Connection> freshBeside(const QString& path, QString& fresh) {
  for (int i = 0; i < 1000; ++i) {
    fresh = QStringLiteral("%1.repair-%2").arg(path).arg(i);
    try {
      return Connection::create(fresh, QString());
    } catch (const DaoError& e) {
      if (e.number() != err::DatabaseExists) throw;
    }
  }
  throw DaoError::make(err::FileInUse, path);
}

// The layer's settings (format mark, password) as far as they read.
void copySettings(Connection& from, Connection& to) {
  Statement read = from.prepare(QStringLiteral("SELECT key, value FROM dao_meta"), Access::Internal);
  try {
    while (read.step()) {
      to.run(QStringLiteral("INSERT OR REPLACE INTO dao_meta(key, value) VALUES (?1, ?2)"),
             {read.value(0), read.value(1)});
    }
  } catch (const DaoError& e) {
    if (e.number() != err::CannotOpenDatabase && e.number() != err::DiskError) throw;
    qWarning().noquote() << "Repair: the database's settings could not all be read";
  }
  // The new file's triggers are current whatever the old file had.
  detail::catalog::markRulesCurrent(to);
}

// Autonumber counters: never below what the old file had handed out.
void copyCounters(Connection& from, Connection& to) {
  Statement seq =
      from.prepare(QStringLiteral("SELECT name, seq FROM sqlite_sequence"), Access::Internal);
  try {
    while (seq.step()) {
      to.run(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1"),
             {seq.value(0), seq.value(1)});
    }
  } catch (const DaoError& e) {
    if (e.number() != err::CannotOpenDatabase && e.number() != err::DiskError) throw;
    qWarning().noquote() << "Repair: some autonumber counters could not be read";
  }
}

RepairReport rebuild(Connection& from, Connection& to, const QString& path) {
  RepairReport report;
  const QStringList tables =
      step(path, QStringLiteral("reading the table list"), [&] {
        if (detail::isNull(from.scalar(QStringLiteral(
                "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'dao_meta'")))) {
          throw DaoError::make(err::UnrecognizedFormat, path);
        }
        return detail::catalog::tableNames(from);
      });
  to.exec(QStringLiteral("BEGIN"));
  step(path, QStringLiteral("copying the database's settings"), [&] { copySettings(from, to); });
  for (const QString& table : tables) {
    TableRepair result;
    result.table = table;
    const auto cols = step(path, QStringLiteral("reading the fields of table '%1'").arg(table), [&] {
      try {
        return detail::catalog::columnsOf(from, table, true);
      } catch (const DaoError& e) {
        if (e.number() != err::CannotOpenDatabase && e.number() != err::DiskError) throw;
        result.rulesLost = true;
        return detail::catalog::columnsOf(from, table, false);
      }
    });
    const auto indexes = step(path, QStringLiteral("reading the indexes of table '%1'").arg(table),
                              [&] { return detail::catalog::indexes(from, table); });
    step(path, QStringLiteral("making table '%1'").arg(table), [&] {
      detail::catalog::createTable(to, table, cols, indexes);
      // Rows go in as they were stored; the rules hold again for what follows.
      detail::catalog::dropRules(to, table);
    });
    step(path, QStringLiteral("copying the rows of table '%1'").arg(table), [&] {
      TableSalvage salvage(from, to, table, hasKeyColumn(cols));
      std::optional<long long> ceiling;
      try {
        const QVariant seq = from.scalar(
            QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?1"), {table});
        if (!detail::isNull(seq)) ceiling = seq.toLongLong();
      } catch (const DaoError&) {
        // Unknown: the highest key read bounds the count instead.
      }
      salvage.run(hasKeyColumn(cols) ? std::optional<long long>(0) : std::nullopt, ceiling);
      result.copied = salvage.copied;
      result.unreadable = salvage.unreadable;
      result.skippedRanges = salvage.skipped;
    });
    step(path, QStringLiteral("making the rules of table '%1'").arg(table),
         [&] { detail::catalog::refreshRules(to, table); });
    report.copied += result.copied;
    report.tables.push_back(result);
    qInfo().noquote() << QStringLiteral("Repair: table '%1': %2 rows copied, %3 could not be read%4")
                             .arg(table)
                             .arg(result.copied)
                             .arg(result.unreadable)
                             .arg(result.rulesLost ? QStringLiteral(", field rules lost")
                                                   : QString());
  }
  step(path, QStringLiteral("copying the autonumber counters"), [&] { copyCounters(from, to); });
  step(path, QStringLiteral("writing the new file"), [&] { to.exec(QStringLiteral("COMMIT")); });
  step(path, QStringLiteral("checking the new file"), [&] {
    if (to.scalar(QStringLiteral("PRAGMA integrity_check")).toString() != QLatin1String("ok")) {
      throw DaoError::make(err::CannotOpenDatabase, path);
    }
  });
  return report;
}

}  // namespace

long long repairDatabase(const QString& path, RepairReport* report) {
  if (path.isEmpty() || QFileInfo(path).isDir()) throw DaoError::make(err::InvalidPath, path);
  if (!QFileInfo::exists(path)) throw DaoError::make(err::FileNotFound, path);
  auto from = Connection::openDamaged(path);
  QString fresh;
  auto to = freshBeside(path, fresh);
  try {
    const RepairReport result = rebuild(*from, *to, path);
    to->close();
    // One rename puts the new file in place; the old one is never missing.
    step(path, QStringLiteral("replacing the old file"), [&] {
      if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) !=
          0) {
        throw DaoError::make(err::FileInUse, path);
      }
    });
    from->close();
    if (report) *report = result;
    return result.copied;
  } catch (...) {
    to->close();
    QFile::remove(fresh);
    QFile::remove(fresh + QStringLiteral("-journal"));
    throw;
  }
}

}  // namespace dao
