#pragma once
// For tests: plain SQLite files in the state a writer leaves when it dies in
// the middle of a transaction, its changes partly written into the file and
// the rollback journal that takes them back beside it.

#include <QFile>
#include <QString>
#include <sqlite3.h>

namespace testsupport {

// A database at path with `rows` rows of 2000 bytes of `fill`.
inline bool makePlainDatabase(const QString& path, char fill, int rows = 200) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
            sqlite3_exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, v BLOB)", nullptr, nullptr, nullptr) ==
                SQLITE_OK;
  sqlite3_stmt* insert = nullptr;
  ok = ok && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
       sqlite3_prepare_v2(db, "INSERT INTO t(v) VALUES (?1)", -1, &insert, nullptr) == SQLITE_OK;
  const QByteArray value(2000, fill);
  for (int i = 0; ok && i < rows; ++i) {
    sqlite3_bind_blob(insert, 1, value.constData(), int(value.size()), SQLITE_STATIC);
    ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
  }
  sqlite3_finalize(insert);
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// How many rows of the database at path hold 2000 bytes of `fill`; -1 when
// it cannot be read.
inline int rowsOf(const QString& path, char fill) {
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  int n = -1;
  const QByteArray value(2000, fill);
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT count(*) FROM t WHERE v = ?1", -1, &st, nullptr) == SQLITE_OK) {
    sqlite3_bind_blob(st, 1, value.constData(), int(value.size()), SQLITE_STATIC);
    if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int(st, 0);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return n;
}

inline QString integrityOf(const QString& path) {
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  QString result = QStringLiteral("cannot open");
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return result;
}

// Copies the database at `from` to `crashed` (and its journal beside) as
// they stand in the middle of a transaction that rewrites every row with
// `fill` and has already written part of it into the file; the transaction
// at `from` is then rolled back. False when the copy is not such a state.
inline bool makeCrashedCopy(const QString& from, const QString& crashed, char fill) {
  sqlite3* db = nullptr;
  if (sqlite3_open(QFile::encodeName(from).constData(), &db) != SQLITE_OK) return false;
  // A tiny cache makes SQLite write changed pages into the file before the
  // commit, after the journal that takes them back is on disk.
  sqlite3_exec(db, "PRAGMA cache_size=2", nullptr, nullptr, nullptr);
  sqlite3_stmt* update = nullptr;
  const QByteArray value(2000, fill);
  bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "UPDATE t SET v = ?1", -1, &update, nullptr) == SQLITE_OK;
  if (ok) {
    sqlite3_bind_blob(update, 1, value.constData(), int(value.size()), SQLITE_STATIC);
    ok = sqlite3_step(update) == SQLITE_DONE;
  }
  sqlite3_finalize(update);
  const QString journal = from + QStringLiteral("-journal");
  QFile::remove(crashed);
  QFile::remove(crashed + QStringLiteral("-journal"));
  ok = ok && QFile::copy(from, crashed) && QFile::copy(journal, crashed + QStringLiteral("-journal"));
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  if (!ok) return false;
  // Part of the change is in the copy, and its journal would take it back.
  QFile a(from), b(crashed), j(crashed + QStringLiteral("-journal"));
  if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || !j.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = j.read(1);
  return a.readAll() != b.readAll() && !head.isEmpty() && head[0] != 0;
}

}  // namespace testsupport
