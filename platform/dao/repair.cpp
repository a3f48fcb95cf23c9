#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <vector>

#include "platform/dao/dao_error.h"
#include "platform/dao/dutch_collation.h"
#include "platform/dao/file_header.h"
#include "platform/dao/file_presence.h"
#include "platform/dao/jet_like.h"
#include "platform/dao/maintenance.h"
#include "platform/dao/sql_shape.h"

namespace dao {
namespace {

// A plain SQLite connection for the salvage; the layer's checks would only
// stand in the way of reading a damaged file.
class RawDb {
 public:
  RawDb(const QString& path, int flags) {
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                                   flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) throw DaoError::make(err::CannotOpenDatabase, path);
    sqlite3_extended_result_codes(db_, 1);
    int ignored = 0;
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &ignored);
    detail::registerDutchCollation(db_);
    detail::registerJetLike(db_);
  }
  ~RawDb() { close(); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;
  void close() {
    if (db_) {
      while (sqlite3_stmt* s = sqlite3_next_stmt(db_, nullptr)) sqlite3_finalize(s);
      sqlite3_close(db_);
      db_ = nullptr;
    }
  }
  sqlite3* get() const { return db_; }
  // Runs SQL of the layer's own; false on failure.
  bool exec(const QString& sql) {
    return sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }

 private:
  sqlite3* db_ = nullptr;
};

class Stmt {
 public:
  Stmt(sqlite3* db, const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &s_, nullptr) != SQLITE_OK) {
      sqlite3_finalize(s_);
      s_ = nullptr;
    }
  }
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  explicit operator bool() const { return s_ != nullptr; }
  sqlite3_stmt* get() const { return s_; }

 private:
  sqlite3_stmt* s_ = nullptr;
};

struct SchemaEntry {
  QString type;
  QString name;
  QString sql;
};

struct TableShape {
  QStringList columns;     // quoted
  bool keyColumn = false;  // an INTEGER PRIMARY KEY carries the row id
};

TableShape shapeOf(sqlite3* db, const QString& table) {
  TableShape shape;
  Stmt s(db, QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?1) ORDER BY cid"));
  if (!s) return shape;
  const QByteArray name = table.toUtf8();
  sqlite3_bind_text(s.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
  int pkCount = 0;
  bool integerPk = false;
  while (sqlite3_step(s.get()) == SQLITE_ROW) {
    shape.columns << detail::quoteName(
        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0))));
    if (sqlite3_column_int(s.get(), 2) > 0) {
      ++pkCount;
      integerPk = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1)))
                      .compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    }
  }
  shape.keyColumn = pkCount == 1 && integerPk;
  return shape;
}

// Copies every row of table that can be read, skipping past pages that
// cannot: after a failure it looks for the first row id from which reading
// works again (doubling the step, then halving back).
long long salvageTable(sqlite3* from, sqlite3* to, const QString& table) {
  const TableShape shape = shapeOf(from, table);
  if (shape.columns.isEmpty()) return 0;
  const QString list = shape.columns.join(QStringLiteral(", "));
  Stmt read(from, QStringLiteral("SELECT _rowid_, %1 FROM %2 WHERE _rowid_ > ?1 ORDER BY _rowid_")
                      .arg(list, detail::quoteName(table)));
  // Values go to ?1..?n, or ?2..?n+1 after the row id when no column carries it.
  const int offset = shape.keyColumn ? 1 : 2;
  QStringList marks;
  for (int i = 1; i < shape.columns.size() + offset; ++i) marks << QStringLiteral("?%1").arg(i);
  Stmt write(to, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(detail::quoteName(table),
                          shape.keyColumn ? list : QStringLiteral("_rowid_, ") + list,
                          marks.join(QStringLiteral(", "))));
  if (!read || !write) return 0;

  const int valueCount = int(shape.columns.size());
  const auto startsCleanly = [&](long long after) {
    sqlite3_reset(read.get());
    sqlite3_bind_int64(read.get(), 1, after);
    const int rc = sqlite3_step(read.get());
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
  };

  long long copied = 0;
  long long last = std::numeric_limits<long long>::min();
  for (;;) {
    sqlite3_reset(read.get());
    sqlite3_bind_int64(read.get(), 1, last);
    int rc;
    while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
      const long long key = sqlite3_column_int64(read.get(), 0);
      sqlite3_reset(write.get());
      if (!shape.keyColumn) sqlite3_bind_int64(write.get(), 1, key);
      for (int i = 0; i < valueCount; ++i) {
        sqlite3_bind_value(write.get(), i + offset, sqlite3_column_value(read.get(), i + 1));
      }
      if (sqlite3_step(write.get()) == SQLITE_DONE) ++copied;
      last = key;
    }
    if (rc == SQLITE_DONE) break;

    // Find a start past the damage: a failing bound and a working one.
    long long bad = last;
    long long good = 0;
    bool found = false;
    for (int shift = 0; shift < 63; ++shift) {
      const long long step = 1LL << shift;
      if (last > std::numeric_limits<long long>::max() - step) break;
      const long long probe = last + step;
      if (startsCleanly(probe)) {
        good = probe;
        found = true;
        break;
      }
      bad = probe;
    }
    if (!found) break;
    while (good - bad > 1) {
      const long long mid = bad + (good - bad) / 2;
      if (startsCleanly(mid)) {
        good = mid;
      } else {
        bad = mid;
      }
    }
    last = good;
  }
  sqlite3_reset(read.get());
  return copied;
}

std::vector<SchemaEntry> readSchema(sqlite3* db, const QString& path) {
  std::vector<SchemaEntry> entries;
  Stmt s(db, QStringLiteral("SELECT type, name, sql FROM sqlite_schema WHERE sql IS NOT NULL"));
  if (!s) throw DaoError::make(err::CannotOpenDatabase, path);
  int rc;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    auto text = [&](int i) {
      return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), i)));
    };
    entries.push_back({text(0), text(1), text(2)});
  }
  if (rc != SQLITE_DONE) throw DaoError::make(err::CannotOpenDatabase, path);
  return entries;
}

QString freshPathBeside(const QString& path) {
  for (int i = 0; i < 1000; ++i) {
    const QString candidate = QStringLiteral("%1.repair-%2").arg(path).arg(i);
    const int fd = ::open(QFile::encodeName(candidate).constData(),
                          O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST) break;
  }
  throw DaoError::make(err::FileInUse, path);
}

long long rebuildInto(const QString& path, const QString& fresh) {
  RawDb from(path, QFileInfo(path).isWritable() ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
  // Lets SQLite read a file shorter than its header says; nothing is written
  // to the old file (a hot journal beside it is rolled back, though).
  from.exec(QStringLiteral("PRAGMA writable_schema=ON"));
  const auto schema = readSchema(from.get(), path);
  bool ours = false;
  for (const SchemaEntry& e : schema)
    ours = ours || (e.type == QLatin1String("table") && e.name == QLatin1String("dao_meta"));
  if (!ours) throw DaoError::make(err::UnrecognizedFormat, path);

  RawDb to(fresh, SQLITE_OPEN_READWRITE);
  long long copied = 0;
  bool ok = to.exec(QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA application_id=%1; "
                                   "PRAGMA user_version=1; BEGIN")
                        .arg(detail::kApplicationId));
  for (const SchemaEntry& e : schema) {
    if (e.type == QLatin1String("table") && !e.name.startsWith(QLatin1String("sqlite_"))) {
      ok = ok && to.exec(e.sql);
    }
  }
  for (const SchemaEntry& e : schema) {
    if (e.type == QLatin1String("table") && !e.name.startsWith(QLatin1String("sqlite_"))) {
      copied += salvageTable(from.get(), to.get(), e.name);
    }
  }
  // Autonumber counters: never below what the old file had handed out.
  {
    Stmt seq(from.get(), QStringLiteral("SELECT name, seq FROM sqlite_sequence"));
    Stmt put(to.get(),
             QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1"));
    Stmt add(to.get(),
             QStringLiteral("INSERT INTO sqlite_sequence(name, seq) SELECT ?1, ?2 WHERE NOT EXISTS "
                            "(SELECT 1 FROM sqlite_sequence WHERE name = ?1)"));
    if (seq && put && add) {
      while (sqlite3_step(seq.get()) == SQLITE_ROW) {
        for (sqlite3_stmt* s : {put.get(), add.get()}) {
          sqlite3_reset(s);
          sqlite3_bind_value(s, 1, sqlite3_column_value(seq.get(), 0));
          sqlite3_bind_value(s, 2, sqlite3_column_value(seq.get(), 1));
          sqlite3_step(s);
        }
      }
    }
  }
  // The mark of the layer's files must survive, or the file would not open.
  ok = ok &&
       to.exec(QStringLiteral("INSERT OR IGNORE INTO dao_meta(key, value) VALUES ('format', '%1')")
                   .arg(QLatin1String(detail::kFormatMark)));
  for (const SchemaEntry& e : schema) {
    if (e.type == QLatin1String("index") || e.type == QLatin1String("trigger") ||
        e.type == QLatin1String("view")) {
      ok = ok && to.exec(e.sql);
    }
  }
  ok = ok && to.exec(QStringLiteral("COMMIT"));
  if (!ok) throw DaoError::make(err::CannotOpenDatabase, path);

  Stmt check(to.get(), QStringLiteral("PRAGMA integrity_check"));
  const bool healthy =
      check && sqlite3_step(check.get()) == SQLITE_ROW &&
      QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0))) ==
          QLatin1String("ok");
  if (!healthy) throw DaoError::make(err::CannotOpenDatabase, path);
  return copied;
}

}  // namespace

long long repairDatabase(const QString& path) {
  if (path.isEmpty() || QFileInfo(path).isDir()) throw DaoError::make(err::InvalidPath, path);
  if (!QFileInfo::exists(path)) throw DaoError::make(err::FileNotFound, path);
  const auto presence = detail::FilePresence::acquire(path, true, true);
  if (::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK) != 0) {
    throw DaoError::make(err::FileInUse, path);
  }
  const auto verdict = detail::checkHeader(*presence);
  if (verdict == detail::HeaderVerdict::NotDatabase || verdict == detail::HeaderVerdict::Foreign) {
    throw DaoError::make(err::UnrecognizedFormat, path);
  }

  const QString fresh = freshPathBeside(path);
  try {
    const long long copied = rebuildInto(path, fresh);
    // One rename puts the new file in place; the old one is never missing.
    if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) !=
        0) {
      throw DaoError::make(err::FileInUse, path);
    }
    return copied;
  } catch (...) {
    QFile::remove(fresh);
    QFile::remove(fresh + QStringLiteral("-journal"));
    throw;
  }
}

}  // namespace dao
