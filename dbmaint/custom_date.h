#pragma once
// Stored dates ("yyyymmdd") in the user's short-date order, with a pattern
// built once per run from the locale's short date format.

#include <QString>

namespace dbmaint::CustomDate {

// Builds the pattern ("dd-mm-yy" and the like) when it is not built yet:
// "yy", "mm", "dd" in the order of QLocale()'s short date format, its
// separator between; "mm/dd/yy" when the format lacks a part.
void InitDateFormat();
QString DisplayPattern();

// The stored text put into the pattern, unchecked: "20040315" gives
// 15-03-04 for dd-mm-yy; "" gives the separators alone.
QString FormatDisplayDate(const QString& storedDate);

}  // namespace dbmaint::CustomDate
