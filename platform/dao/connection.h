#pragma once
// One open database file: the SQLite connection, the presence lock that
// tells other openers about it, and the checks every statement goes through.
// A Connection is used by one thread at a time.

#include <QString>
#include <QVariant>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/dao/field_type.h"
#include "platform/dao/schema_catalog.h"
#include "platform/dao/sqlite_error_map.h"

struct sqlite3;
struct sqlite3_stmt;

namespace dao::detail {

class FilePresence;
class Statement;

// Callers' statements may read and change rows of the user tables; the
// layer's own statements may do anything.
enum class Access { Caller, Internal };

// Anything that keeps SQLite objects alive between calls registers here, so
// that closing the connection can release them first.
class ConnectionUser {
 public:
  virtual void release() = 0;

 protected:
  ~ConnectionUser() = default;
};

class Connection {
 public:
  // See Database::open and Database::create for the contracts.
  static std::shared_ptr<Connection> open(const QString& path, bool exclusive, bool readOnly,
                                          const QString& connect);
  static std::shared_ptr<Connection> create(const QString& path, const QString& connect);
  // For repair only: opens a file of the layer's that may be damaged,
  // exclusively, with the same guards as every other connection, without
  // reading anything but the header first. Rolls back a hot journal.
  static std::shared_ptr<Connection> openDamaged(const QString& path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void close();
  bool isOpen() const { return db_ != nullptr; }
  // Throws 3420 once closed.
  void ensureOpen() const;
  // Throws 3027 when opened read-only.
  void ensureWritable() const;

  sqlite3* db() const { return db_; }
  const QString& path() const { return path_; }
  bool readOnly() const { return readOnly_; }
  bool exclusive() const { return exclusive_; }

  // Prepares one statement, or takes one prepared before for the same text;
  // text after it other than blanks and comments gives 3142. The statement
  // goes back for reuse when the Statement goes.
  Statement prepare(const QString& sql, Access access);
  void giveBack(Access access, const QString& sql, sqlite3_stmt* stmt);
  // Runs the layer's own SQL (one or more statements, no parameters).
  void exec(const QString& sql);
  // Runs one statement of the layer's own that changes the file; the rows
  // it changed.
  long long run(const QString& sql, const QVariantList& params = {});
  // The first column of the first row of an internal query, Null when none.
  // Reads only: a statement that would change the file gives 3219.
  QVariant scalar(const QString& sql, const QVariantList& params = {});

  // The caller's transactions: nested up to kMaxTransactions deep, each
  // level committed or rolled back as a whole. 3034 for a commit or rollback
  // without one, 3003 beyond the depth.
  static constexpr int kMaxTransactions = 5;
  void beginTrans();
  void commitTrans();
  void rollback();
  int transactionDepth() const { return depth_; }

  // The error for an SQLite result code, from the connection's last message.
  DaoError error(int rc) const;

  // Waiting for another connection's lock (lock_wait.h). While a write is
  // wanted, a wait is a write's; while the wait's hook runs, the connection
  // refuses every statement with 3218, since SQLite may not be entered then.
  static int onBusy(void* self, int count);
  bool inWait() const { return inWait_; }
  void setWriteWanted(bool wanted) { writeWanted_ = wanted; }
  bool writeWanted() const { return writeWanted_; }

  // Changes made to the file by any connection of this process.
  unsigned long long changeCount() const;
  void noteChange();

  // Table and column descriptions, read once and kept until the layer
  // changes the schema (see schema_catalog.cpp).
  struct CatalogCache {
    std::optional<QStringList> tables;
    std::map<QString, std::vector<ColumnInfo>> columns;  // by lower-case table name
  };
  // Dropped first when the schema changed since it was read, through this
  // connection or another.
  CatalogCache& catalogCache();
  void invalidateCatalog() { catalog_ = CatalogCache(); }

  void attach(ConnectionUser* user) { users_.insert(user); }
  void detach(ConnectionUser* user) { users_.erase(user); }

  // The authorizer's view of the statement being prepared or run.
  Access access() const { return access_; }
  void setAccess(Access a) { access_ = a; }
  Denial takeDenial() {
    const Denial d = denial_;
    denial_ = Denial::None;
    return d;
  }
  void deny(Denial d) { denial_ = d; }

 private:
  explicit Connection(QString path);
  void configure();
  void takeExclusiveLock(bool canWrite);
  void checkOurs(const QString& connect);
  bool layerTablesAsMade();
  void recoverHotJournal(bool canWriteFolder);

  QString path_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<FilePresence> presence_;
  bool readOnly_ = false;
  bool exclusive_ = false;
  Access access_ = Access::Internal;
  Denial denial_ = Denial::None;
  std::set<ConnectionUser*> users_;
  std::multimap<std::pair<int, QString>, sqlite3_stmt*> idle_;
  CatalogCache catalog_;
  long long catalogSchema_ = -1;  // the schema version the cache was read at
  int depth_ = 0;
  bool writeWanted_ = false;
  bool inWait_ = false;
  std::chrono::steady_clock::time_point waitStart_;
  std::chrono::steady_clock::time_point lastDraw_;  // the wait's time drawn up to here
};

// Marks what runs in its scope as a write, for the length of a lock wait.
class WriteScope {
 public:
  explicit WriteScope(Connection& c, bool write = true) : c_(c), previous_(c.writeWanted()) {
    c_.setWriteWanted(previous_ || write);
  }
  ~WriteScope() { c_.setWriteWanted(previous_); }
  WriteScope(const WriteScope&) = delete;
  WriteScope& operator=(const WriteScope&) = delete;

 private:
  Connection& c_;
  bool previous_;
};

// A prepared statement, finalized when it goes.
class Statement {
 public:
  Statement() = default;
  Statement(Connection* conn, sqlite3_stmt* stmt, Access access, QString sql = QString())
      : conn_(conn), stmt_(stmt), access_(access), sql_(std::move(sql)) {}
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement(Statement&& other, const QString& sql) noexcept;  // to go back for reuse as sql
  Statement& operator=(Statement&& other) noexcept;

  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

  // Binds values to ?1..?n; fewer values than parameters gives 3061, more
  // gives 3001. A bool is bound as -1 or 0, an invalid QVariant as Null.
  void bindAll(const QVariantList& params);
  void bind(int index, const QVariant& value);
  // Steps once: true for a row, false when done; throws on failure.
  bool step();
  void reset();

  int columnCount() const;
  // The column's value as a field of that type reads it.
  QVariant value(int column, FieldType type = FieldType::Unknown) const;
  long long int64(int column) const;
  bool isNullAt(int column) const;

 private:
  void finalize();
  Connection* conn_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  Access access_ = Access::Internal;
  QString sql_;                   // set when the statement goes back for reuse
  std::vector<QByteArray> keep_;  // bound text and bytes live until the next bind or reset
};

// Sets the connection's authorizer view for the duration of a call.
class AccessScope {
 public:
  AccessScope(Connection& c, Access a) : c_(c), previous_(c.access()) { c_.setAccess(a); }
  ~AccessScope() { c_.setAccess(previous_); }

 private:
  Connection& c_;
  Access previous_;
};

// One read transaction over several statements, so the file is locked and
// checked once for all of them; nothing when a transaction is open already.
class ReadScope {
 public:
  explicit ReadScope(Connection& c);
  ~ReadScope();
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;

 private:
  Connection& c_;
  bool began_ = false;
};

// A savepoint of the layer's own: released when commit() is called, rolled
// back when it goes without.
class Savepoint {
 public:
  explicit Savepoint(Connection& c);
  ~Savepoint();
  void commit();

 private:
  Connection& c_;
  bool done_ = false;
};

}  // namespace dao::detail
