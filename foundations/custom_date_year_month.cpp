// A month as "yyyy mm". On its own so that a program without the monthly
// folders of a scan session (the reader) links none of it.

#include "foundations/custom_date.h"

namespace CustomDate {

QString FormatYearMonth(const QDate& shown) {
  return QStringLiteral("%1 %2")
      .arg(shown.year(), 4, 10, QChar('0'))
      .arg(shown.month(), 2, 10, QChar('0'));
}

}  // namespace CustomDate
