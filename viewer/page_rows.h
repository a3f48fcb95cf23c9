#pragma once
// The rows of a multipage document in the main database: the head row and
// its follow-up pages ("MC" + the head's ID in Template1), and the cached
// pixel sizes in Width and Height.

#include <QSize>
#include <QtGlobal>
#include <utility>
#include <vector>

#include "platform/dao/database.h"

namespace viewer {

struct PageRow {
  qint32 id = 0;
  qint32 width = 0;  // 0 when not measured (see sizeMeasured)
  qint32 height = 0;
};

// A stored size counts as measured when it is positive and within what the
// imaging control can hold; 0, negative or larger values are not measured.
bool sizeMeasured(long long width, long long height);

// Ids of the document's rows whose stored size is not measured, in ID order.
std::vector<qint32> unmeasuredRows(dao::Database& db, qint32 headId);

// Writes a measured size to the row. Throws DaoError.
void storeSize(dao::Database& db, qint32 id, qint32 width, qint32 height);

// Writes the measured sizes of several rows in one transaction: all of them
// or, when it fails, none. Throws DaoError.
void storeSizes(dao::Database& db, const std::vector<std::pair<qint32, QSize>>& sizes);

struct PageRows {
  std::vector<PageRow> rows;  // the head, then ascending Page
  bool headFound = false;     // false: the head row is gone, rows is empty
  bool truncated = false;     // more than kMaxPages rows: the rest left out
};

// The document's pages in page order. Sizes not measured read as 0. Throws
// DaoError.
PageRows readPageRows(dao::Database& db, qint32 headId);

}  // namespace viewer
