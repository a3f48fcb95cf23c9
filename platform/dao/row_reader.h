#pragma once
// A listing read once, front to back, straight from its statement: each
// column is read as the caller needs it (a number, a text, the text's UTF-8
// bytes) with no value made for the columns it skips and nothing kept
// between rows. For long listings that are only shown: a Recordset gives the
// same rows with names, types and edits. See Database::readRows.

#include <QByteArrayView>
#include <QString>
#include <memory>

namespace dao {

namespace detail {
class RowReaderImpl;
}

class RowReader {
 public:
  RowReader();  // reads nothing
  ~RowReader();
  RowReader(RowReader&&) noexcept;
  RowReader& operator=(RowReader&&) noexcept;

  // Steps to the next row (the first on the first call); false past the
  // last, when the statement and the file's read lock are let go. Throws
  // DaoError when the step fails, 3420 once the database is closed.
  bool next();
  // Lets the statement go before the last row.
  void close();

  int columnCount() const;
  // The current row's columns: 3021 without a current row, 3265 for a
  // column the statement has not.
  bool isNull(int column) const;
  // Null reads as 0 (false).
  long long integer(int column) const;
  bool boolean(int column) const { return integer(column) != 0; }
  // Null reads as a null QString.
  QString text(int column) const;
  // The text as stored, valid until the next step; empty for Null.
  QByteArrayView utf8(int column) const;

 private:
  friend class Database;
  explicit RowReader(std::unique_ptr<detail::RowReaderImpl> impl);
  detail::RowReaderImpl& impl() const;
  std::unique_ptr<detail::RowReaderImpl> impl_;
};

}  // namespace dao
