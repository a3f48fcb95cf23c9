#pragma once
// The reader behind RowReader: the caller's statement, stepped as the rows
// are asked for. Closing the connection lets the statement go.

#include <QString>
#include <QVariantList>
#include <memory>

#include "platform/dao/connection.h"
#include "platform/dao/dao_error.h"

namespace dao::detail {

class RowReaderImpl : public ConnectionUser {
 public:
  RowReaderImpl(std::shared_ptr<Connection> conn, const QString& sql, const QVariantList& params);
  ~RowReaderImpl() { close(); }
  RowReaderImpl(const RowReaderImpl&) = delete;
  RowReaderImpl& operator=(const RowReaderImpl&) = delete;

  void release() override {
    open_ = false;
    onRow_ = false;
    stmt_ = Statement();
  }
  void close() {
    if (!open_) return;
    release();
    conn_->detach(this);
  }

  bool next() {
    if (!open_) throw DaoError::make(err::ObjectInvalid);
    if (!stmt_) return false;
    onRow_ = false;
    bool more = false;
    try {
      more = stmt_.step();
    } catch (...) {
      stmt_ = Statement();
      throw;
    }
    // Past the last row the statement goes, and with it the read lock.
    if (!more) stmt_ = Statement();
    onRow_ = more;
    return more;
  }

  int columnCount() const {
    if (!open_) throw DaoError::make(err::ObjectInvalid);
    return columns_;
  }

  sqlite3_stmt* at(int column) const {
    if (!open_) throw DaoError::make(err::ObjectInvalid);
    if (!onRow_) throw DaoError::make(err::NoCurrentRecord);
    if (column < 0 || column >= columns_) throw DaoError::make(err::ItemNotFound);
    return stmt_.get();
  }

 private:
  std::shared_ptr<Connection> conn_;
  Statement stmt_;
  int columns_ = 0;
  bool open_ = true;
  bool onRow_ = false;
};

}  // namespace dao::detail
