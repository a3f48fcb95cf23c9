/*
 * Reads and writes the cached pixel sizes of a multipage document, whose rows are found by the
 * head's ID or by the mark built from it. Both readers judge a stored size with sizeMeasured, so a
 * row that unmeasuredRows lists has size 0 x 0 in readPageRows. The two writers store what they
 * are given without that test.
 */
#include "viewer/page_rows.h"

#include "platform/imaging/image_buffer.h"
#include "viewer/viewer_math.h"

namespace viewer {

namespace {

QString followUpMark(qint32 headId) { return QStringLiteral("MC%1").arg(headId); }

// Null or non-numeric values give 0 instead of an error.
qint32 intOrZero(const QVariant& v) {
  bool ok = false;
  const long long n = v.toLongLong(&ok);
  return ok ? qint32(n) : 0;
}

}  // namespace

bool sizeMeasured(long long width, long long height) {
  return width > 0 && height > 0 && imaging::dimensionsAllowed(width, height);
}

std::vector<qint32> unmeasuredRows(dao::Database& db, qint32 headId) {
  // Here ?1 is the mark and ?2 the ID; readPageRows numbers them the other way round.
  dao::Recordset rs = db.openRecordset(
      QStringLiteral("SELECT ID, Width, Height FROM Folders WHERE (Template1 = ?1 OR ID = ?2) "
                     "ORDER BY ID"),
      {followUpMark(headId), headId});
  std::vector<qint32> ids;
  for (; !rs.eof(); rs.moveNext()) {
    const QVariant w = rs.value(QStringLiteral("Width"));
    const QVariant h = rs.value(QStringLiteral("Height"));
    if (w.isNull() || h.isNull() || !sizeMeasured(w.toLongLong(), h.toLongLong()))
      ids.push_back(intOrZero(rs.value(QStringLiteral("ID"))));
  }
  return ids;
}

void storeSize(dao::Database& db, qint32 id, qint32 width, qint32 height) {
  dao::Recordset rs =
      db.openRecordset(QStringLiteral("SELECT ID, Width, Height FROM Folders WHERE ID = ?1"), {id});
  // A row that no longer exists is passed over without an error.
  if (rs.eof()) return;
  rs.edit();
  rs.setValue(QStringLiteral("Width"), width);
  rs.setValue(QStringLiteral("Height"), height);
  rs.update();
}

void storeSizes(dao::Database& db, const std::vector<std::pair<qint32, QSize>>& sizes) {
  if (sizes.empty()) return;
  db.beginTrans();
  try {
    for (const auto& [id, size] : sizes)
      db.execute(QStringLiteral("UPDATE Folders SET Width = ?1, Height = ?2 WHERE ID = ?3"),
                 {size.width(), size.height(), id});
    // The commit stands inside the try, so a failing commit is rolled back as well.
    db.commitTrans();
  } catch (...) {
    // A failing rollback must not replace the error that led to it; the throw below passes on the
    // first one.
    try {
      db.rollback();
    } catch (...) {
    }
    throw;
  }
}

PageRows readPageRows(dao::Database& db, qint32 headId) {
  // The head comes first whatever its Page says: record 1 names the
  // document for every caller.
  dao::Recordset rs = db.openRecordset(
      QStringLiteral("SELECT ID, Template1, Page, Width, Height FROM Folders "
                     "WHERE ID = ?1 OR Template1 = ?2 ORDER BY ID <> ?1, Page, ID"),
      {headId, followUpMark(headId)});
  PageRows out;
  for (; !rs.eof(); rs.moveNext()) {
    // Tested before the row is added, so a document of exactly kMaxPages rows is not marked
    // truncated.
    if (int(out.rows.size()) >= kMaxPages) {
      out.truncated = true;
      break;
    }
    PageRow row;
    row.id = intOrZero(rs.value(QStringLiteral("ID")));
    const QVariant w = rs.value(QStringLiteral("Width"));
    const QVariant h = rs.value(QStringLiteral("Height"));
    // One bad side voids the pair: -5 x 1100 leaves both fields at 0.
    if (!w.isNull() && !h.isNull() && sizeMeasured(w.toLongLong(), h.toLongLong())) {
      row.width = qint32(w.toLongLong());
      row.height = qint32(h.toLongLong());
    }
    if (row.id == headId) out.headFound = true;
    out.rows.push_back(row);
  }
  // Follow-up pages without their head are not shown as a document.
  if (!out.headFound) out.rows.clear();
  return out;
}

}  // namespace viewer
