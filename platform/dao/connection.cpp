/*
 * Keeps one SQLite connection from use to teardown: it compiles statements and stores them for
 * reuse, nests transactions and caches the catalog. SQL text goes through prepare(), under the
 * access level the authorizer reads, and the statement can come back through giveBack(); exec()
 * hands its text to SQLite directly. An SQLite failure becomes a DaoError in error(). close() lets
 * go in a fixed order: registered users, statements, the SQLite handle, the presence lock.
 */
#include "platform/dao/connection.h"

#include <sqlite3.h>

#include "platform/dao/file_presence.h"
#include "platform/dao/sql_shape.h"

namespace dao::detail {

Connection::Connection(QString path) : path_(std::move(path)) {}

Connection::~Connection() { close(); }


void Connection::close() {
  if (db_) {
    // Copy first: a user may detach itself while releasing.
    const std::vector<ConnectionUser*> users(users_.begin(), users_.end());
    for (ConnectionUser* u : users) u->release();
    users_.clear();
    idle_.clear();  // finalized with the rest below
    while (sqlite3_stmt* s = sqlite3_next_stmt(db_, nullptr)) sqlite3_finalize(s);
    // sqlite3_close() refuses while a statement is left, hence the loop before it. It rolls back
    // an open transaction, so the depth returns to 0.
    sqlite3_close(db_);
    db_ = nullptr;
    depth_ = 0;
  }
  // Only after SQLite has let go of the file (see FilePresence).
  presence_.reset();
}

void Connection::ensureOpen() const {
  if (!db_) throw DaoError::make(err::ObjectInvalid);
  if (inWait_) throw DaoError::make(err::Locked);
}

void Connection::ensureWritable() const {
  ensureOpen();
  if (readOnly_) throw DaoError::make(err::ReadOnly);
}

DaoError Connection::error(int rc) const {
  const QString message = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString();
  // Taking the denial clears it, so a second call for the same failure would lose the reason.
  return mapSqliteError(rc, message, path_, const_cast<Connection*>(this)->takeDenial());
}

Statement Connection::prepare(const QString& sql, Access access) {
  ensureOpen();
  // Access is part of the key because the authorizer judges a statement while it is compiled: a
  // caller must not receive one compiled as Internal.
  const auto key = std::pair{int(access), sql};
  if (const auto it = idle_.find(key); it != idle_.end()) {
    sqlite3_stmt* stmt = it->second;
    idle_.erase(it);
    return Statement(this, stmt, access, sql);
  }
  AccessScope scope(*this, access);
  takeDenial();
  const QByteArray utf8 = sql.toUtf8();
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v3(db_, utf8.constData(), int(utf8.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    throw error(rc);
  }
  if (!stmt) throw DaoError::make(err::InvalidStatement);  // nothing but blanks
  // Has no reuse text yet, so a statement rejected below is finalized instead of stored. For
  // "SELECT 1; SELECT 2" the tail starts at offset 9 and the rest is not blank.
  Statement result(this, stmt, access);
  const qsizetype used = tail ? tail - utf8.constData() : utf8.size();
  if (!isBlankSql(QString::fromUtf8(utf8.constData() + used, utf8.size() - used))) {
    throw DaoError::make(err::TrailingCharacters);
  }
  return Statement(std::move(result), sql);
}

void Connection::giveBack(Access access, const QString& sql, sqlite3_stmt* stmt) {
  constexpr std::size_t kKept = 64;
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  // At 64 entries the first by key goes, not the oldest; Caller sorts before Internal, so callers'
  // statements go first.
  if (idle_.size() >= kKept) {
    sqlite3_finalize(idle_.begin()->second);
    idle_.erase(idle_.begin());
  }
  idle_.emplace(std::pair{int(access), sql}, stmt);
}

unsigned long long Connection::changeCount() const {
  return presence_ ? presence_->changeCount() : 0;
}

void Connection::noteChange() {
  if (presence_) presence_->noteChange();
}

void Connection::exec(const QString& sql) {
  ensureOpen();
  AccessScope scope(*this, Access::Internal);
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message);
  sqlite3_free(message);
  // Noted even on failure, since earlier statements of the text may have taken effect.
  noteChange();
  if (rc != SQLITE_OK) throw error(rc);
}

QVariant Connection::scalar(const QString& sql, const QVariantList& params) {
  Statement s = prepare(sql, Access::Internal);
  if (!sqlite3_stmt_readonly(s.get())) throw DaoError::make(err::InvalidOperation);
  s.bindAll(params);
  return s.step() ? s.value(0) : QVariant();
}

long long Connection::run(const QString& sql, const QVariantList& params) {
  Statement s = prepare(sql, Access::Internal);
  s.bindAll(params);
  while (s.step()) {
  }
  return sqlite3_changes64(db_);
}

Connection::CatalogCache& Connection::catalogCache() {
  // One read of the file's header; the version changes with every schema
  // change, whoever made it.
  long long version = -1;
  {
    Statement s = prepare(QStringLiteral("PRAGMA schema_version"), Access::Internal);
    if (s.step()) version = s.int64(0);
  }
  if (version != catalogSchema_) {
    catalog_ = CatalogCache();
    catalogSchema_ = version;
  }
  return catalog_;
}

void Connection::beginTrans() {
  ensureOpen();
  if (depth_ >= kMaxTransactions) throw DaoError::make(err::TooManyTransactions);
  if (depth_ == 0 && !sqlite3_get_autocommit(db_)) throw DaoError::make(err::InvalidOperation);
  // The outer level takes the write lock at once when it may write, so
  // that two writers never meet half-way (a deadlock SQLite can only answer
  // with busy).
  if (depth_ == 0) {
    WriteScope write(*this, !readOnly_);
    exec(readOnly_ ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
  } else {
    // Named by the depth before it rises: the second level is dao_trans_1, which is why commit and
    // rollback use depth_ - 1.
    exec(QStringLiteral("SAVEPOINT dao_trans_%1").arg(depth_));
  }
  ++depth_;
}

void Connection::commitTrans() {
  ensureOpen();
  if (depth_ == 0) throw DaoError::make(err::NoTransaction);
  if (depth_ == 1) {
    exec(QStringLiteral("COMMIT"));
  } else {
    exec(QStringLiteral("RELEASE dao_trans_%1").arg(depth_ - 1));
  }
  --depth_;
}

void Connection::rollback() {
  ensureOpen();
  if (depth_ == 0) throw DaoError::make(err::NoTransaction);
  if (depth_ == 1) {
    exec(QStringLiteral("ROLLBACK"));
  } else {
    // ROLLBACK TO undoes the work but keeps the savepoint open; RELEASE then removes it.
    exec(QStringLiteral("ROLLBACK TO dao_trans_%1; RELEASE dao_trans_%1").arg(depth_ - 1));
  }
  --depth_;
  // A rollback also takes the schema version back. A catalog read at version 8 and undone to 7
  // would look current again once another change made it 8.
  invalidateCatalog();
}

}  // namespace dao::detail
