#pragma once
// Column sorting of the document lists: every cell gets a sort text made of
// its key and text, and the rows are ordered by those texts. The lists sort
// through SortRows with this comparator, never through the view's own
// sorting, which would re-sort on every later change.

#include <QString>
#include <QList>
#include <algorithm>
#include <cstdint>
#include <functional>

namespace folders {

enum class SortKind { Text = 0, Date = 1, Number = 2 };

// The sort text of one cell. column 1 is the item itself (key = item key),
// higher columns a sub-item (key = that sub-item's key).
//   Text:   "0" + t for the up entry ascending, "3" + t descending; else
//           "1" + t for a folder, "2" + t for anything else.
//   Date:   the key; "DT99999999" for a bare "DT" in a descending sort of
//           a column above 1, so undated rows come first both ways.
//   Number: column 1 the key; else "1" (folder) or "2" then t as at least
//           six digits when it is a whole number, t as it stands otherwise.
QString SortText(SortKind kind, int column, const QString& key, const QString& text,
                 bool ascending);

// The lists' text order for sort texts: the database's (Dutch, blind to
// case); <0, 0 or >0.
int CompareSortTexts(const QString& a, const QString& b);

// Orders rows by their sort text, ascending or descending; rows with equal
// texts keep their order. sortText is asked once per row.
template <typename Row>
void SortRows(QList<Row>& rows, const std::function<QString(const Row&)>& sortText,
              bool ascending) {
  QList<std::pair<QString, qsizetype>> keys;
  keys.reserve(rows.size());
  for (qsizetype i = 0; i < rows.size(); ++i) keys.append({sortText(rows.at(i)), i});
  std::stable_sort(keys.begin(), keys.end(), [ascending](const auto& a, const auto& b) {
    const int c = CompareSortTexts(a.first, b.first);
    return ascending ? c < 0 : c > 0;
  });
  QList<Row> sorted;
  sorted.reserve(rows.size());
  for (const auto& k : keys) sorted.append(rows.at(k.second));
  rows = std::move(sorted);
}

// Default column widths, in twips.
// The document list's name column: its width less 2000, less the vertical
// scroll bar's width as a bare count of pixels (mixed with twips, as it has
// always been stored).
std::int32_t DocumentNameColumnDefault(double listWidthTwips, int vScrollPixels);
// The search list's three columns: 0.35, 0.5 and 0.15 of B, B = 2 x (L - R),
// R the smaller of the scroll bar in twips and 0.2 L, each rounded.
struct SearchColumnDefaults {
  std::int32_t name = 0;
  std::int32_t location = 0;
  std::int32_t date = 0;
};
SearchColumnDefaults SearchColumnDefault(double listWidthTwips, int vScrollPixels,
                                         double twipsPerPixelY);

// The widths the lists start with, from the subkey "Geometry" (values a, l, b
// and c, d, e); a missing value gets its default, which is written back.
struct ListColumnWidths {
  std::int32_t documents[3] = {0, 0, 0};
  std::int32_t search[3] = {0, 0, 0};
};
ListColumnWidths ReadListColumnWidths(double documentListWidthTwips,
                                      double searchListWidthTwips, int vScrollPixels,
                                      double twipsPerPixelY);

}  // namespace folders
