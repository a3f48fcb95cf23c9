#include "database/scan_numbering.h"

#include "foundations/log_writer.h"
#include "foundations/program_state/database_globals.h"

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

constexpr int kNameLength = 50;

// Raises *number to the highest index found with `digits` digits; false
// when the query failed. Names are stored cut to their last 50 characters,
// which takes the front of a long name and keeps the blank and the number:
// the name looked for is cut the same way.
bool scan(qint32 parentId, const QString& name, int digits, int* number) {
  const QString stem = User::EscapeLikePattern(name.right(kNameLength - 1 - digits));
  QString sql = QStringLiteral("SELECT substr(NAME, ?1) AS MINDEX FROM FOLDERS WHERE ");
  sql += parentId == 0 ? QStringLiteral("PARENT IS NULL") : QStringLiteral("PARENT = ?3");
  sql += QStringLiteral(" AND NAME LIKE ?2 AND NOT ISFOLDER");
  QVariantList params{QVariant(-digits),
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
  // Five digits too: numbers from 10000 on would otherwise start again.
  if (!scan(nParentId, sName, 5, &number)) return number;
  if (!scan(nParentId, sName, 4, &number)) return number;
  if (number == 0 && !scan(nParentId, sName, 3, &number)) return number;
  User::WriteLog(QStringLiteral("Highest index for ") + User::EscapeLikePattern(sName) +
                 QStringLiteral(" = ") + QString::number(number));
  return number;
}

}  // namespace database
