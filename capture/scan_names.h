#pragma once
// Names and kind markers of scanned and imported documents, and the 16-bit
// counters that number them.

#include <QString>
#include <QtGlobal>

namespace capture {

inline constexpr int kCounterMax = 32767;

// " 007", " 1234": a blank and at least three digits.
QString scanNumber(int n);
// " - 02": a blank, a hyphen, a blank and at least two digits.
QString scanPageSuffix(int page);

// Raises a 16-bit counter; at 32767 it stays there and answers false.
bool raiseCounter(int& counter);

// One scanned page's Name (already cut to its last 50 characters) and
// Template1 (empty for a document of one page).
struct ScanPageName {
  QString name;
  QString kind;
};
// `page` is the page number after this page was counted (1 for the head);
// 0 or less means one document per page. `number` is the counter value the
// page's document carries (used only with numbering).
ScanPageName scanPageName(const QString& documentName, int page, bool numbering, int number,
                          qint32 headId);

// An imported file's numbered name: the last 50 characters of the name, a
// blank and highest + 1 with at least three digits.
QString importNumberedName(const QString& sessionName, int highest);

}  // namespace capture
