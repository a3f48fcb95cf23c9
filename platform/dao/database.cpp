/*
 * Puts the public Database on top of one detail::Connection, kept in a shared Handle. Work that
 * needs an open file first passes conn(), then goes to the connection, a recordset or row reader,
 * or the schema catalog. Copies of a Database share the Handle, and so the open file and its
 * transactions, but each copy keeps its own affected_ count.
 */
#include "platform/dao/database.h"

#include <sqlite3.h>

#include "platform/dao/connection.h"
#include "platform/dao/password.h"
#include "platform/dao/recordset_impl.h"
#include "platform/dao/row_reader_impl.h"
#include "platform/dao/schema_catalog.h"
#include "platform/dao/sql_shape.h"

namespace dao {

// Closes the file when the last copy of a Database goes, even while
// recordsets still refer to the connection.
struct Database::Handle {
  explicit Handle(std::shared_ptr<detail::Connection> c) : conn(std::move(c)) {}
  ~Handle() { conn->close(); }
  // A copied Handle would close the connection when it went, while the first was still in use.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  std::shared_ptr<detail::Connection> conn;
};

Database Database::open(const QString& path, bool exclusive, bool readOnly,
                        const QString& connect) {
  Database db;
  db.handle_ =
      std::make_shared<Handle>(detail::Connection::open(path, exclusive, readOnly, connect));
  return db;
}

Database Database::create(const QString& path, const QString& connect) {
  Database db;
  db.handle_ = std::make_shared<Handle>(detail::Connection::create(path, connect));
  return db;
}

// Two cases end in 3420: a default-constructed Database has no handle, and a closed one keeps its
// handle but fails ensureOpen(), also when another copy closed it.
detail::Connection& Database::conn() const {
  if (!handle_) throw DaoError::make(err::ObjectInvalid);
  handle_->conn->ensureOpen();
  return *handle_->conn;
}

bool Database::isOpen() const { return handle_ && handle_->conn->isOpen(); }

// The handle is kept, so ~Handle() calls close() on the connection again later;
// Connection::close() must bear a second call.
void Database::close() {
  if (handle_) handle_->conn->close();
}

QString Database::name() const { return conn().path(); }
bool Database::isReadOnly() const { return conn().readOnly(); }
bool Database::isExclusive() const { return conn().exclusive(); }

Recordset Database::openRecordset(const QString& sql, const QVariantList& params) {
  // Called for its check alone; the recordset gets the shared pointer, which keeps the Connection
  // object alive but not the file open.
  conn();
  return Recordset(std::make_shared<detail::RecordsetImpl>(handle_->conn, sql, params));
}

Recordset Database::openForwardOnly(const QString& sql, const QVariantList& params) {
  conn();
  return Recordset(std::make_shared<detail::RecordsetImpl>(handle_->conn, sql, params,
                                                           detail::ReadKind::ForwardOnly));
}

RowReader Database::readRows(const QString& sql, const QVariantList& params) {
  conn();
  return RowReader(std::make_unique<detail::RowReaderImpl>(handle_->conn, sql, params));
}

long long Database::execute(const QString& sql, const QVariantList& params) {
  detail::Connection& c = conn();
  // The kind is settled before prepare(), so a refused statement never reaches SQLite.
  switch (detail::statementKind(sql)) {
    case detail::StatementKind::Insert:
    case detail::StatementKind::Update:
    case detail::StatementKind::Delete:
      break;
    case detail::StatementKind::Select:
      throw DaoError::make(err::SelectNotExecutable);
    default:
      throw DaoError::make(err::InvalidStatement);
  }
  detail::Statement s = c.prepare(sql, detail::Access::Caller);
  s.bindAll(params);
  // Rows from a RETURNING clause are dropped; stepping to the end completes the statement before
  // its changes are counted.
  while (s.step()) {
  }
  // Counts rows matched, not values altered: an UPDATE that sets 3 rows to what they held gives 3.
  // When a step throws, affected_ keeps the earlier count.
  affected_ = sqlite3_changes64(c.db());
  return affected_;
}

long long Database::recordsAffected() const { return affected_; }

void Database::beginTrans() { conn().beginTrans(); }
void Database::commitTrans() { conn().commitTrans(); }
void Database::rollback() { conn().rollback(); }

QStringList Database::tableNames() const { return detail::catalog::tableNames(conn()); }

TableDef Database::tableDef(const QString& name) const {
  const QString table = detail::catalog::requireTable(conn(), name);
  // True marks a table already in the file; createTableDef() passes false for one that
  // appendTableDef() has yet to create.
  return TableDef(handle_->conn, table, true);
}

TableDef Database::createTableDef(const QString& name) const {
  conn();
  detail::catalog::validateName(name);
  return TableDef(handle_->conn, name, false);
}

void Database::appendTableDef(TableDef& def) {
  conn();
  def.create();
}

void Database::setMaxValueSize(int bytes) {
  // SQLite takes a negative limit as a question and changes nothing, so it is refused here.
  if (bytes <= 0) throw DaoError::make(err::InvalidArgument);
  sqlite3_limit(conn().db(), SQLITE_LIMIT_LENGTH, bytes);
}

void Database::newPassword(const QString& oldPassword, const QString& newPassword) {
  detail::Connection& c = conn();
  // The checks for writing, exclusive use and the old password all come before the UPDATE, so a
  // refused call leaves the stored password as it was.
  c.ensureWritable();
  if (!c.exclusive()) throw DaoError::make(err::PasswordOnShared);
  const QString stored =
      c.scalar(QStringLiteral("SELECT value FROM dao_meta WHERE key = 'password'")).toString();
  // A file without a password takes any at open, but only "" as the old one here.
  const bool matches =
      stored.isEmpty() ? oldPassword.isEmpty() : detail::passwordMatches(stored, oldPassword);
  if (!matches) throw DaoError::make(err::WrongPassword);
  c.run(QStringLiteral("UPDATE dao_meta SET value = ?1 WHERE key = 'password'"),
        {detail::hashPassword(newPassword)});
}

}  // namespace dao
