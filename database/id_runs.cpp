/*
 * Splits a long id list into parameterised queries of at most 100 ids each, run one after another.
 */
#include "database/id_runs.h"

#include <QVariant>

#include "platform/dao/database.h"
#include "platform/dao/recordset.h"

namespace archive {

void ForEachIdRun(dao::Database& db, const QList<std::int32_t>& ids, const QString& head,
                  const std::function<void(dao::Recordset& rs)>& read) {
  constexpr qsizetype kRun = 100;
  // 250 ids give runs of 100, 100 and 50, each numbered from ?1 again; an empty list opens nothing
  // and never calls read.
  for (qsizetype from = 0; from < ids.size(); from += kRun) {
    const QList<std::int32_t> run = ids.mid(from, kRun);
    QString sql = head;
    QVariantList values;
    for (qsizetype i = 0; i < run.size(); ++i) {
      if (i > 0) sql += QStringLiteral(", ");
      sql += QLatin1Char('?') + QString::number(i + 1);
      values << run[i];
    }
    sql += QLatin1Char(')');
    dao::Recordset rs = db.openForwardOnly(sql, values);
    read(rs);
  }
}

}  // namespace archive
