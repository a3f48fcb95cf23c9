/*
 * Runs prepared statements for a Connection and guards groups of them with transactions. Values go
 * in through bindAll or bind, step moves to the next row, and value reads that row's columns by
 * the declared field type. Bound text and blobs are not copied by SQLite, so keep_ holds their
 * buffers until reset or finalize. When a Statement ends, a nonempty sql_ sends its handle back to
 * the Connection instead of finalizing it. ReadScope and Savepoint open in their constructors and
 * end in their destructors, on exceptions too.
 */
#include "platform/dao/connection.h"

#include <sqlite3.h>

#include "platform/dao/value_convert.h"

namespace dao::detail {


// ---------------------------------------------------------------- Statement

Statement::~Statement() { finalize(); }

Statement::Statement(Statement&& other) noexcept
    : conn_(other.conn_),
      stmt_(other.stmt_),
      access_(other.access_),
      sql_(std::move(other.sql_)),
      keep_(std::move(other.keep_)) {
  other.stmt_ = nullptr;
}

// Takes the handle over under another sql_, the text finalize later passes to giveBack.
Statement::Statement(Statement&& other, const QString& sql) noexcept : Statement(std::move(other)) {
  sql_ = sql;
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // The old handle goes first, while conn_, access_ and sql_ still describe it.
    finalize();
    conn_ = other.conn_;
    stmt_ = other.stmt_;
    access_ = other.access_;
    sql_ = std::move(other.sql_);
    keep_ = std::move(other.keep_);
    other.stmt_ = nullptr;
  }
  return *this;
}

void Statement::finalize() {
  // A closed connection has finalized its statements already.
  if (stmt_ && conn_ && conn_->isOpen()) {
    if (sql_.isEmpty()) {
      sqlite3_finalize(stmt_);
    } else {
      conn_->giveBack(access_, sql_, stmt_);
    }
  }
  stmt_ = nullptr;
  // Dropped only after the handle is released, as bindings may point into these buffers until
  // then.
  keep_.clear();
}

// Wants exactly as many values as the highest parameter number and checks this before binding any:
// three parameters with one value throw TooFewParameters with "2". SQLite counts parameters from
// 1, hence i + 1.
void Statement::bindAll(const QVariantList& params) {
  const int expected = sqlite3_bind_parameter_count(stmt_);
  if (params.size() < expected) {
    throw DaoError::make(err::TooFewParameters, QString::number(expected - params.size()));
  }
  if (params.size() > expected) throw DaoError::make(err::InvalidArgument);
  for (int i = 0; i < expected; ++i) bind(i + 1, params[i]);
}

void Statement::bind(int index, const QVariant& v) {
  int rc = SQLITE_OK;
  if (isNull(v)) {
    rc = sqlite3_bind_null(stmt_, index);
  } else {
    switch (v.metaType().id()) {
      case QMetaType::Bool:
        // True is stored as -1; value takes any nonzero number as true.
        rc = sqlite3_bind_int(stmt_, index, v.toBool() ? -1 : 0);
        break;
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::Short:
      case QMetaType::UShort:
      case QMetaType::Long:
      case QMetaType::ULong:
      case QMetaType::Char:
      case QMetaType::SChar:
      case QMetaType::UChar:
        rc = sqlite3_bind_int64(stmt_, index, v.toLongLong());
        break;
      case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        // A number above the signed 64-bit range turns negative in toLongLong and is bound as a
        // double instead: 2^63 goes in as about 9.22e18, with the precision of a double.
        rc = ok && n >= 0 ? sqlite3_bind_int64(stmt_, index, n)
                          : sqlite3_bind_double(stmt_, index, v.toDouble());
        break;
      }
      case QMetaType::Double:
      case QMetaType::Float:
        rc = sqlite3_bind_double(stmt_, index, v.toDouble());
        break;
      case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        if (bytes.isEmpty()) {
          // A blob of length zero is not NULL, and it needs no buffer in keep_.
          rc = sqlite3_bind_zeroblob(stmt_, index, 0);
        } else {
          keep_.push_back(bytes);
          // SQLITE_STATIC makes SQLite keep this pointer. Later additions to keep_ may move the
          // QByteArray objects, but not the heap data they refer to.
          rc = sqlite3_bind_blob64(stmt_, index, keep_.back().constData(),
                                   sqlite3_uint64(keep_.back().size()), SQLITE_STATIC);
        }
        break;
      }
      default: {
        // Strings, dates and other types with a text form are bound as UTF-8; the rest are
        // refused.
        if (!v.canConvert<QString>()) throw DaoError::make(err::ConversionError);
        keep_.push_back(v.toString().toUtf8());
        rc = sqlite3_bind_text64(stmt_, index, keep_.back().constData(),
                                 sqlite3_uint64(keep_.back().size()), SQLITE_STATIC, SQLITE_UTF8);
        break;
      }
    }
  }
  if (rc != SQLITE_OK) throw conn_->error(rc);
}

// Returns true on a row and false at the end. Both scopes last for this one step and also end when
// it throws.
bool Statement::step() {
  if (conn_->inWait()) throw DaoError::make(err::Locked);
  AccessScope scope(*conn_, access_);
  WriteScope write(*conn_, !sqlite3_stmt_readonly(stmt_));
  const int rc = sqlite3_step(stmt_);
  // Comes before rc is examined, so a writing statement that failed is noted as well.
  if (!sqlite3_stmt_readonly(stmt_)) conn_->noteChange();
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Built before the reset, so that it describes the failed step and not a later call on the
  // connection.
  const DaoError e = conn_->error(rc);
  sqlite3_reset(stmt_);
  throw e;
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  // sqlite3_reset leaves bindings in place, so they are cleared here, before keep_ frees the
  // memory they point to.
  sqlite3_clear_bindings(stmt_);
  keep_.clear();
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

long long Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

bool Statement::isNullAt(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

QVariant Statement::value(int column, FieldType type) const {
  // Read before any other column call, because SQLite leaves the type undefined once a value has
  // been converted.
  const int storage = sqlite3_column_type(stmt_, column);
  if (storage == SQLITE_NULL) return type == FieldType::Boolean ? QVariant(false) : QVariant();
  auto integer = [&]() -> QVariant {
    const long long n = sqlite3_column_int64(stmt_, column);
    // 5 comes back as an int, 3000000000 as a qlonglong.
    if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) {
      return QVariant(int(n));
    }
    return QVariant(qlonglong(n));
  };
  auto text = [&]() {
    // The pointer is fetched before the length: sqlite3_column_text may convert the value, and the
    // byte count must be that of the converted text.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return QString::fromUtf8(p, sqlite3_column_bytes(stmt_, column));
  };
  auto bytes = [&]() {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    return QByteArray(p, sqlite3_column_bytes(stmt_, column));
  };
  switch (type) {
    case FieldType::Boolean:
      return QVariant(sqlite3_column_int64(stmt_, column) != 0);
    case FieldType::Integer:
    case FieldType::Long:
      // A float is cut to its whole part, 2.7 to 2, while text in a number column comes back as
      // text rather than as 0.
      return storage == SQLITE_INTEGER || storage == SQLITE_FLOAT ? integer() : QVariant(text());
    case FieldType::Double:
      return QVariant(sqlite3_column_double(stmt_, column));
    case FieldType::Text:
    case FieldType::Memo:
      return QVariant(text());
    case FieldType::LongBinary:
      return QVariant(bytes());
    case FieldType::Unknown:
      break;
  }
  switch (storage) {
    case SQLITE_INTEGER:
      return integer();
    case SQLITE_FLOAT:
      return QVariant(sqlite3_column_double(stmt_, column));
    case SQLITE_BLOB:
      return QVariant(bytes());
    default:
      return QVariant(text());
  }
}

// ---------------------------------------------------------------- ReadScope

ReadScope::ReadScope(Connection& c) : c_(c) {
  // Autocommit is on only outside a transaction. Inside one nothing is begun, since a nested BEGIN
  // fails and the reads share that transaction anyway.
  if (sqlite3_get_autocommit(c_.db())) {
    began_ = sqlite3_exec(c_.db(), "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
}

ReadScope::~ReadScope() {
  // A transaction that was already open, or a BEGIN that failed, is not committed here.
  if (began_ && c_.isOpen()) sqlite3_exec(c_.db(), "COMMIT", nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------- Savepoint

Savepoint::Savepoint(Connection& c) : c_(c) { c_.exec(QStringLiteral("SAVEPOINT dao_change")); }

// ROLLBACK TO undoes the changes but keeps the savepoint, so RELEASE must follow. Nested scopes
// share one name and SQLite takes the latest, so they have to end in reverse order.
Savepoint::~Savepoint() {
  if (!done_ && c_.isOpen()) {
    try {
      c_.exec(QStringLiteral("ROLLBACK TO dao_change; RELEASE dao_change"));
    } catch (const DaoError&) {
      // Nothing more can be done; the statement that failed has its error.
    }
  }
}

void Savepoint::commit() {
  c_.exec(QStringLiteral("RELEASE dao_change"));
  // Set only once RELEASE has succeeded: if it throws, the destructor still rolls back.
  done_ = true;
}

}  // namespace dao::detail
