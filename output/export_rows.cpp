/*
 * Reads folder rows in slices and hands them out by position. Row(i) runs a query when i is not
 * covered yet, starting at i itself, so callers go through the positions in rising order without
 * gaps: everything below readUpTo_ counts as read. Rows are kept by id, which makes the order of
 * the query's result irrelevant.
 */
#include "output/export_rows.h"

#include <QStringList>

#include "foundations/user_utilities.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

namespace output {
namespace {

// Rows a query: few enough for SQLite's limit on parameters, many enough
// that a long batch costs few queries.
constexpr std::size_t kSlice = 200;

QVariant value(const dao::Recordset& rs, const char* field) {
  try {
    return rs.value(QString::fromLatin1(field));
  } catch (...) {
    return QVariant();
  }
}

QString text(const dao::Recordset& rs, const char* field) {
  try {
    return User::NullToString(rs.value(QString::fromLatin1(field)));
  } catch (...) {
    return QString();
  }
}

}  // namespace

ExportRows::ExportRows(dao::Database& db, std::vector<std::int32_t> ids)
    : db_(db), ids_(std::move(ids)) {}

const ExportRow* ExportRows::Row(std::size_t i) {
  if (i >= ids_.size()) return nullptr;
  if (i >= readUpTo_) {
    // With 450 ids the queries start at 0, 200 and 400, the last one with 50 marks.
    const std::size_t end = std::min(ids_.size(), i + kSlice);
    QVariantList params;
    QStringList marks;
    for (std::size_t k = i; k < end; ++k) {
      params << ids_[k];
      marks << QStringLiteral("?");
    }
    // Filled apart and merged after the loop: if reading throws, rows_ and readUpTo_ are
    // unchanged.
    QHash<std::int32_t, ExportRow> read;
    dao::Recordset rs = db_.openRecordset(
        QStringLiteral("SELECT * FROM FOLDERS WHERE ID IN (%1)").arg(marks.join(QLatin1Char(','))),
        params);
    for (; !rs.eof(); rs.moveNext()) {
      ExportRow row;
      row.parent = rs.value(QStringLiteral("PARENT"));
      row.isFolder = value(rs, "ISFOLDER").toInt() != 0;
      row.name = text(rs, "NAME");
      row.template1 = text(rs, "TEMPLATE1");
      row.page = text(rs, "PAGE");
      row.date = text(rs, "DATE");
      row.notes = text(rs, "NOTES");
      row.postal = text(rs, "POSTAL");
      row.words = {text(rs, "WORD1"), text(rs, "WORD2"), text(rs, "WORD3"), text(rs, "WORD4"),
                   text(rs, "WORD5")};
      read.insert(rs.value(QStringLiteral("ID")).toInt(), row);
    }
    rows_.insert(read);
    readUpTo_ = end;
  }
  // An id the query did not return gives null. The pointer goes into rows_, so use it before a
  // later call inserts another slice.
  const auto it = rows_.constFind(ids_[i]);
  return it == rows_.cend() ? nullptr : &*it;
}

}  // namespace output
