#pragma once
// The Folders rows an export batch writes, read by one query for a slice of
// the batch's rows instead of one query a row (and again for each page).

#include <QHash>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <vector>

namespace dao {
class Database;
}

namespace output {

// The fields of a row the export uses; a text field is empty when Null or
// missing.
struct ExportRow {
  QVariant parent;
  bool isFolder = false;
  QString name, template1, page, date, notes, postal;
  std::array<QString, 5> words;
};

class ExportRows {
 public:
  // The rows of `ids` (in the order they are asked for) from the database.
  ExportRows(dao::Database& db, std::vector<std::int32_t> ids);
  // Row ids[i], read with the rows after it when not read yet; null when
  // there is no such row. Throws dao::DaoError when the rows cannot be read
  // (nothing of the slice is kept then: the next call reads it again).
  const ExportRow* Row(std::size_t i);

 private:
  dao::Database& db_;
  std::vector<std::int32_t> ids_;
  std::size_t readUpTo_ = 0;  // rows ids_[0 .. readUpTo_) are read
  QHash<std::int32_t, ExportRow> rows_;
};

}  // namespace output
