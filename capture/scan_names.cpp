/*
 * Composes names for scanned pages and imports from a base name, a counter and a page number.
 * Names are cut from the left, so the numbers at the end survive.
 */
#include "capture/scan_names.h"

namespace capture {

QString scanNumber(int n) { return QStringLiteral(" %1").arg(n, 3, 10, QLatin1Char('0')); }

QString scanPageSuffix(int page) {
  return QStringLiteral(" - %1").arg(page, 2, 10, QLatin1Char('0'));
}

bool raiseCounter(int& counter) {
  if (counter >= kCounterMax) {
    counter = kCounterMax;
    return false;
  }
  ++counter;
  return true;
}

ScanPageName scanPageName(const QString& documentName, int page, bool numbering, int number,
                          qint32 headId) {
  ScanPageName out;
  QString name = documentName;
  if (page <= 0) {
    if (numbering) name += scanNumber(number);
  } else {
    if (numbering) name = (name + scanNumber(number)).right(50);
    if (page == 1) {
      // The bracketed part is cut to 46 characters, so "MP[" and "]" bring it to 50 at most. Page
      // 1's own name gets no page suffix.
      out.kind = QStringLiteral("MP[") + (name + scanPageSuffix(1)).right(46) + QLatin1Char(']');
    } else {
      out.kind = QStringLiteral("MC") + QString::number(headId);
      name = (name + scanPageSuffix(page)).right(50);
    }
  }
  out.name = name.right(50);
  return out;
}

QString importNumberedName(const QString& sessionName, int highest) {
  return (sessionName + QStringLiteral(" %1").arg(highest + 1, 3, 10, QLatin1Char('0'))).right(50);
}

}  // namespace capture
