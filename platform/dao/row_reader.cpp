/*
 * Hands out the rows of one SELECT without building records: each accessor asks the implementation
 * for the live statement and reads the column straight from SQLite. Construction prepares the
 * statement and binds its parameters. A call to next has to succeed before a column can be read.
 */
#include "platform/dao/row_reader.h"

#include <sqlite3.h>

#include "platform/dao/dao_error.h"
#include "platform/dao/row_reader_impl.h"
#include "platform/dao/sql_shape.h"

namespace dao {
namespace detail {

RowReaderImpl::RowReaderImpl(std::shared_ptr<Connection> conn, const QString& sql,
                             const QVariantList& params)
    : conn_(std::move(conn)) {
  conn_->ensureOpen();
  requireSelect(sql);
  stmt_ = conn_->prepare(sql, Access::Caller);
  stmt_.bindAll(params);
  columns_ = stmt_.columnCount();
  // Comes last because a constructor that throws runs no destructor: attached before a failing
  // prepare or bind, the connection would keep a pointer to a dead reader.
  conn_->attach(this);
}

}  // namespace detail

RowReader::RowReader() = default;
RowReader::~RowReader() = default;
RowReader::RowReader(RowReader&&) noexcept = default;
RowReader& RowReader::operator=(RowReader&&) noexcept = default;
RowReader::RowReader(std::unique_ptr<detail::RowReaderImpl> impl) : impl_(std::move(impl)) {}

detail::RowReaderImpl& RowReader::impl() const {
  if (!impl_) throw DaoError::make(err::ObjectInvalid);
  return *impl_;
}

bool RowReader::next() { return impl().next(); }

void RowReader::close() {
  if (impl_) impl_->close();
}

int RowReader::columnCount() const { return impl().columnCount(); }

bool RowReader::isNull(int column) const {
  return sqlite3_column_type(impl().at(column), column) == SQLITE_NULL;
}

long long RowReader::integer(int column) const {
  return sqlite3_column_int64(impl().at(column), column);
}

QString RowReader::text(int column) const {
  sqlite3_stmt* s = impl().at(column);
  // The text is fetched before its length: fetching may convert the value to UTF-8, and
  // sqlite3_column_bytes then counts the converted bytes.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
  return p ? QString::fromUtf8(p, sqlite3_column_bytes(s, column)) : QString();
}

QByteArrayView RowReader::utf8(int column) const {
  sqlite3_stmt* s = impl().at(column);
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
  return p ? QByteArrayView(p, sqlite3_column_bytes(s, column)) : QByteArrayView();
}

}  // namespace dao
