#include "database/scan_numbering.h"

#include "database/state/database_globals.h"
#include "foundations/log_writer.h"

namespace User {

QString EscapeLikePattern(const QString& text) {
  QString out = text;
  out.replace(QStringLiteral("["), QStringLiteral("[[]"));
  for (const QChar c : {u'*', u'#', u'$', u'!', u'?', u'%'}) {
    out.replace(QString(c), QStringLiteral("[") + c + QStringLiteral("]"));
  }
  return out;
}

}  // namespace User

namespace database {

namespace {

// Raises *number to the highest index found with `digits` digits; false
// when the query failed.
bool scan(qint32 parentId, const QString& name, const QString& stem, int digits, int* number) {
  const qsizetype nameLength = name.toUcs4().size();
  QString sql = QStringLiteral("SELECT substr(NAME, ?1, ?2) AS MINDEX FROM FOLDERS WHERE ");
  sql += parentId == 0 ? QStringLiteral("PARENT IS NULL") : QStringLiteral("PARENT = ?4");
  sql += QStringLiteral(" AND NAME LIKE ?3 AND NOT ISFOLDER");
  QVariantList params{QVariant(qint64(nameLength + 1)), QVariant(digits + 1),
                      QVariant(stem + QLatin1Char(' ') + QString(digits, QLatin1Char('#')))};
  if (parentId != 0) params << QVariant(parentId);
  try {
    dao::Recordset rs = g_dbMain.openRecordset(sql, params);
    for (; !rs.eof(); rs.moveNext()) {
      const int value = rs.value(QStringLiteral("MINDEX")).toString().trimmed().toInt();
      if (value > *number) *number = value;
    }
  } catch (...) {
    return false;
  }
  return true;
}

}  // namespace

int HighestScanIndex(qint32 nParentId, const QString& sName) {
  int number = 0;
  const QString stem = User::EscapeLikePattern(sName);
  if (!scan(nParentId, sName, stem, 4, &number)) return number;
  if (number == 0 && !scan(nParentId, sName, stem, 3, &number)) return number;
  User::WriteLog(QStringLiteral("Highest index for ") + stem + QStringLiteral(" = ") +
                 QString::number(number));
  return number;
}

}  // namespace database
