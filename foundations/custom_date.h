#pragma once
// Dates as the system stores them, the text "yyyymmdd", and their short form
// for the user: day, month and year in the order of the user's locale, two
// digits each, with the locale's separator. The display pattern is built once
// per process from the locale in force then. User-interface thread only.

#include <QDate>
#include <QString>

namespace CustomDate {

// Builds the display pattern from the default locale's short date format
// (QLocale()) and logs the outcome; "mm/dd/yy" when that format lacks a
// field. May be called again to rebuild.
void InitDateFormat();

// The display pattern for a short date format (Qt's letters: "d", "M", "y",
// case significant) and the locale's date separator: "yy", "mm" and "dd" in
// the format's order, the separator between ("/" unless it is exactly one
// character). Empty when the format lacks one of the three fields.
QString DisplayPatternFor(const QString& shortDateFormat, const QString& separator);

// The separator a short date format puts after its first field.
QString DateSeparatorOf(const QString& shortDateFormat);

// A stored date in the display pattern; the text is not checked, so a short
// text gives short or empty pieces ("" shows as the two separators).
QString FormatDisplayDate(const QString& storedDate);

// The date as "yyyymmdd"; empty for an invalid date.
QString DateToYMD(const QDate& date);

// True for eight digits with a year above 0, a month 1-12 and a day 1-31 (the
// day is not checked against the month).
bool IsValidYMD(const QString& text);

// The year with at least four digits, a blank and the month with two: the
// date a month view or date picker shows (callers pass its date).
QString FormatYearMonth(const QDate& shown);

}  // namespace CustomDate
