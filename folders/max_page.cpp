/*
 * Reads the highest page number stored for a multipage head, for one head or for a whole list in
 * batches. Both ways build the Template1 text from the head id and pass the result through the
 * same conversion, so they agree on what a missing or unreadable value means.
 */
#include "folders/max_page.h"

#include <QStringList>
#include <QVariantList>

#include "database/document_kind.h"
#include "platform/dao/database.h"

namespace editing {

namespace {

constexpr int kHeadsPerQuery = 5000;

// MAX over no rows still yields one row, holding NULL, so the null check here is what gives 1 for
// a head without follow-up rows.
std::int32_t PagesOf(const QVariant& maxPage) {
  if (maxPage.isNull() || !maxPage.isValid()) return 1;
  bool ok = false;
  const int v = maxPage.toInt(&ok);
  return ok ? v : 1;
}

}  // namespace

std::int32_t GetMaxPage(dao::Database& db, std::int32_t nMPId) {
  try {
    dao::Recordset rs = db.openRecordset(
        QStringLiteral("SELECT MAX(Page) AS MaxPage FROM Folders WHERE Template1 = ?1"),
        {archive::multipageFollowTemplate(nMPId)});
    if (rs.eof()) return 1;
    return PagesOf(rs.value(QStringLiteral("MaxPage")));
  } catch (const dao::DaoError&) {
    return 1;
  }
}

QHash<std::int32_t, std::int32_t> GetMaxPages(dao::Database& db,
                                              const QList<std::int32_t>& heads) {
  QHash<std::int32_t, std::int32_t> pages;
  for (std::int32_t h : heads) pages.insert(h, 1);
  for (qsizetype at = 0; at < heads.size(); at += kHeadsPerQuery) {
    const QList<std::int32_t> part = heads.mid(at, kHeadsPerQuery);
    QStringList marks;
    QVariantList params;
    for (std::int32_t h : part) {
      params.append(archive::multipageFollowTemplate(h));
      // The size is read after the append, so the marks count from ?1 in parameter order.
      marks.append(QStringLiteral("?%1").arg(params.size()));
    }
    try {
      dao::Recordset rs = db.openRecordset(
          QStringLiteral("SELECT Template1, MAX(Page) AS MaxPage FROM Folders "
                         "WHERE Template1 IN (%1) GROUP BY Template1")
              .arg(marks.join(QLatin1Char(','))),
          params);
      for (; !rs.eof(); rs.moveNext()) {
        // The group's text may differ in case from the one asked for.
        bool ok = false;
        // Dropping two characters turns both MC12 and mc12 into 12.
        const qint32 head = rs.value(QStringLiteral("Template1")).toString().mid(2).toInt(&ok);
        // Without the look-up, operator[] would add a head nobody asked for.
        if (ok && pages.contains(head)) pages[head] = PagesOf(rs.value(QStringLiteral("MaxPage")));
      }
    } catch (const dao::DaoError&) {
      // GetMaxPage answers 1 on a failing query; so do these heads.
    }
  }
  return pages;
}

}  // namespace editing
