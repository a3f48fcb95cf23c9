#pragma once
// The names of a copy made as a new document: a whole copy
// takes over the source's fields under "Copy of " + its name, a region copy
// is numbered after the selected document with " - selection".

#include <QString>

namespace editing {

// "Copy of " + the source's name, cut to 50 characters.
QString WholeCopyName(const QString& sourceName);
// "Copy of " + the list text + " - " + the page in two digits at least, cut
// to 50 characters: a page of a multipage document.
QString PageCopyName(const QString& itemText, int page);
// The list text + " - selection", or + " -" when the text already holds
// " - selection" (case counts).
QString RegionCopyBase(const QString& itemText);
// The last 50 characters of base + " " + (highest + 1) in three digits at
// least: the number always survives the cut.
QString RegionCopyName(const QString& base, int highest);

}  // namespace editing
