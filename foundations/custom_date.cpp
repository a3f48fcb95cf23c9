/*
 * Turns stored eight-digit dates into the short form shown to the user, and checks or produces the
 * stored form. A locale's date format is reduced to an eight-character pattern, which a
 * function-local static keeps for the life of the process; the first display builds it, and a
 * direct call to InitDateFormat builds it anew. Each display then fills the pattern's three
 * markers with slices of the stored text. The static has no lock, so the calls belong on one
 * thread.
 */
#include "foundations/custom_date.h"

#include <QLocale>

#include "foundations/log_writer.h"

namespace CustomDate {
namespace {

const QString kFallbackPattern = QStringLiteral("mm/dd/yy");
const QString kFieldLetters = QStringLiteral("yMd");

struct DisplayPattern {
  bool built = false;
  QString text;
};

DisplayPattern& displayPattern() {
  static DisplayPattern pattern;
  return pattern;
}

// The part of the stored date a marker stands for.
QString pieceFor(QStringView marker, const QString& storedDate) {
  // Offsets into yyyymmdd: 20240315 gives 15 for dd, 03 for mm and 24 for yy. Past the end of a
  // short text mid yields an empty piece instead of failing.
  if (marker == u"dd") return storedDate.mid(6, 2);
  if (marker == u"mm") return storedDate.mid(4, 2);
  if (marker == u"yy") return storedDate.mid(2, 2);
  return {};
}

}  // namespace

QString DisplayPatternFor(const QString& shortDateFormat, const QString& separator) {
  QString pattern(8, QChar(' '));
  int slot = 1;
  bool seen[3] = {false, false, false};
  static const QString markers[3] = {QStringLiteral("yy"), QStringLiteral("mm"),
                                     QStringLiteral("dd")};
  for (const QChar c : shortDateFormat) {
    const qsizetype field = kFieldLetters.indexOf(c);
    // Letters repeat within a field (yyyy) and a weekday shares d with the day, so just the first
    // occurrence takes a slot: "dddd, MMMM d, yyyy" gives day, month, year.
    if (field < 0 || seen[field]) continue;
    seen[field] = true;
    // Slots 1, 2 and 3 start at characters 0, 3 and 6, leaving 2 and 5 for the separators.
    pattern.replace(3 * slot - 3, 2, markers[field]);
    ++slot;
  }
  // The slot reaches 4 only when year, month and day were all found; MM/yyyy stops at 3.
  if (slot != 4) return {};
  const QChar sep = separator.size() == 1 ? separator[0] : QChar('/');
  pattern[2] = sep;
  pattern[5] = sep;
  return pattern;
}

QString DateSeparatorOf(const QString& shortDateFormat) {
  qsizetype i = 0;
  while (i < shortDateFormat.size() && !kFieldLetters.contains(shortDateFormat[i])) ++i;
  if (i == shortDateFormat.size()) return {};
  const QChar field = shortDateFormat[i];
  while (i < shortDateFormat.size() && shortDateFormat[i] == field) ++i;
  QString separator;
  while (i < shortDateFormat.size() && !kFieldLetters.contains(shortDateFormat[i])) {
    separator += shortDateFormat[i++];
  }
  return separator;
}

void InitDateFormat() {
  DisplayPattern& pattern = displayPattern();
  pattern.built = true;
  const QString format = QLocale().dateFormat(QLocale::ShortFormat);
  const QString built = DisplayPatternFor(format, DateSeparatorOf(format));
  if (!built.isEmpty()) {
    pattern.text = built;
    User::WriteLog("Using (modified) system short date '" + pattern.text + "' as date format", true,
                   LOG_INFO);
  } else {
    pattern.text = kFallbackPattern;
    User::WriteLog("Unable to retreive system date format (0, using default:" + pattern.text, true,
                   LOG_ERROR);
  }
}

QString FormatDisplayDate(const QString& storedDate) {
  if (!displayPattern().built) InitDateFormat();
  const QString& pattern = displayPattern().text;
  // The pattern is three markers and two separators at fixed places; each
  // marker is filled in place, so digits put in are never taken for markers.
  return pieceFor(QStringView(pattern).mid(0, 2), storedDate) + pattern[2] +
         pieceFor(QStringView(pattern).mid(3, 2), storedDate) + pattern[5] +
         pieceFor(QStringView(pattern).mid(6, 2), storedDate);
}

QString DateToYMD(const QDate& date) {
  return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : QString();
}

bool IsValidYMD(const QString& text) {
  if (text.size() != 8) return false;
  for (const QChar c : text) {
    // Checked character by character because toInt would accept a sign, as in +2024031.
    if (c < '0' || c > '9') return false;
  }
  const int year = text.left(4).toInt();
  const int month = text.mid(4, 2).toInt();
  const int day = text.mid(6, 2).toInt();
  return year > 0 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

}  // namespace CustomDate
