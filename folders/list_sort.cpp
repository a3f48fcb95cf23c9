/*
 * Turns a cell's key and text into one string that sorts the row into place, and works out the
 * widths the list columns start with. Ranking rests on a leading digit put before the text, so a
 * single text comparison settles both the group and the order within it. Widths come from the
 * registry, with defaults computed from the list's size.
 */
#include "folders/list_sort.h"

#include <cmath>

#include "folders/folder_tree_data.h"
#include "folders/item_keys.h"
#include "foundations/registry.h"

namespace folders {

QString SortText(SortKind kind, int column, const QString& key, const QString& text,
                 bool ascending) {
  switch (kind) {
    case SortKind::Text:
      // The up entry leads both ways: ascending the groups run 0, 1, 2, descending 3, 2, 1, which
      // puts folders last.
      if (IsUpKey(key)) return (ascending ? QStringLiteral("0") : QStringLiteral("3")) + text;
      return (IsFolderKey(key) ? QStringLiteral("1") : QStringLiteral("2")) + text;
    case SortKind::Date:
      if (column > 1 && !ascending && key == kDatePrefix) return QStringLiteral("DT99999999");
      return key;
    case SortKind::Number: {
      if (column <= 1) return key;
      const QString lead = IsFolderKey(key) ? QStringLiteral("1") : QStringLiteral("2");
      bool ok = false;
      const qlonglong v = text.trimmed().toLongLong(&ok);
      // Text that is no whole number, empty text included, keeps its own spelling after the lead
      // digit; trimming serves the parsing only.
      if (!ok) return lead + text;
      QString digits = QString::number(std::llabs(v));
      while (digits.size() < 6) digits.prepend(QLatin1Char('0'));
      // Padding makes text order follow number order up to six digits: for a non-folder, 42 gives
      // "2000042" and 1500 gives "2001500".
      return lead + (v < 0 ? QStringLiteral("-") : QString()) + digits;
    }
  }
  // Reached only by a kind outside the three enumerators, as each case returns.
  return text;
}

int CompareSortTexts(const QString& a, const QString& b) { return CompareFolderNames(a, b); }

std::int32_t DocumentNameColumnDefault(double listWidthTwips, int vScrollPixels) {
  return std::int32_t(std::lrint(listWidthTwips - 2000.0 - vScrollPixels));
}

SearchColumnDefaults SearchColumnDefault(double listWidthTwips, int vScrollPixels,
                                         double twipsPerPixelY) {
  // With a list of 5000, a bar of 16 pixels and 15 twips per pixel, r is min(240, 1000) = 240 and
  // b is 9520, giving 3332, 4760 and 1428. The columns together span twice the room beside the
  // bar.
  const double r = std::nearbyint(std::min(vScrollPixels * twipsPerPixelY, 0.2 * listWidthTwips));
  const double b = std::nearbyint(2.0 * (listWidthTwips - r));
  return {std::int32_t(std::lrint(0.35 * b)), std::int32_t(std::lrint(0.5 * b)),
          std::int32_t(std::lrint(0.15 * b))};
}

ListColumnWidths ReadListColumnWidths(double documentListWidthTwips, double searchListWidthTwips,
                                      int vScrollPixels, double twipsPerPixelY) {
  const QString key = QString::fromLatin1(Registry::kSettingsKey) + QStringLiteral("\\Geometry");
  auto read = [&](const char* name, std::int32_t def) {
    return Registry::GetDWORDDefault(HKEY_CURRENT_USER, key, QString::fromLatin1(name), def);
  };
  ListColumnWidths w;
  // The 2000 taken off in this default equals the two 1000 defaults below, so the name column gets
  // what they leave.
  w.documents[0] = read("a", DocumentNameColumnDefault(documentListWidthTwips, vScrollPixels));
  w.documents[1] = read("l", 1000);
  w.documents[2] = read("b", 1000);
  const SearchColumnDefaults s =
      SearchColumnDefault(searchListWidthTwips, vScrollPixels, twipsPerPixelY);
  w.search[0] = read("c", s.name);
  w.search[1] = read("d", s.location);
  w.search[2] = read("e", s.date);
  return w;
}

}  // namespace folders
