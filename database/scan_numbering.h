#pragma once
// Automatic numbering of scanned and imported documents: "Scan 0007" and so
// on within one folder.

#include <QString>

namespace User {

// The text with "[" wrapped as "[[]" first, then each of * # $ ! ? % as
// "[c]", so the text matches itself in a LIKE pattern.
QString EscapeLikePattern(const QString& text);

}  // namespace User

namespace database {

// The highest number among the documents (not folders) directly in folder
// nParentId (0: the top level) named sName, a blank and five or four
// digits; when that finds none or only 0, the same with three digits; 0
// when none. A name too long for the number is looked for as it is stored:
// its last characters, so that with the blank and the number it makes 50.
// Logs
// "Highest index for <escaped name> = <n>". A failing query gives what was
// found so far. Uses the open main database.
int HighestScanIndex(qint32 nParentId, const QString& sName);

}  // namespace database
