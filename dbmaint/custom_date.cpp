/*
 * Turns stored dates into the user's short form by rearranging two-digit pieces. The pattern is
 * built on first need and then kept, so a later change of locale has no effect.
 */
#include "dbmaint/custom_date.h"

#include <QLocale>

#include "foundations/custom_date.h"

namespace dbmaint::CustomDate {
namespace {

QString& pattern() {
  static QString value;
  return value;
}

}  // namespace

void InitDateFormat() {
  if (!pattern().isEmpty()) return;
  const QString format = QLocale().dateFormat(QLocale::ShortFormat);
  const QString built =
      ::CustomDate::DisplayPatternFor(format, ::CustomDate::DateSeparatorOf(format));
  pattern() = built.isEmpty() ? QStringLiteral("mm/dd/yy") : built;
}

QString DisplayPattern() {
  InitDateFormat();
  return pattern();
}

QString FormatDisplayDate(const QString& storedDate) {
  const QString p = DisplayPattern();
  // Each marker is filled in its place, so stored characters are never taken
  // for markers.
  const auto piece = [&](QStringView marker) {
    if (marker == u"dd") return storedDate.mid(6, 2);
    if (marker == u"mm") return storedDate.mid(4, 2);
    return storedDate.mid(2, 2);
  };
  // Relies on two-letter markers at 0, 3 and 6 with separators at 2 and 5. With mm/dd/yy,
  // "20040315" gives 03, 15 and 04, so 03/15/04.
  return piece(QStringView(p).mid(0, 2)) + p[2] + piece(QStringView(p).mid(3, 2)) + p[5] +
         piece(QStringView(p).mid(6, 2));
}

}  // namespace dbmaint::CustomDate
