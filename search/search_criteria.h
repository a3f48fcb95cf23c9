#pragma once
// The criteria of one search as the search dialog's controls hold them.

#include <QString>
#include <array>
#include <cstdint>

namespace search {

struct SearchCriteria {
  QString name;                   // txtName
  bool exactName = false;         // cbExact
  std::array<QString, 4> words;   // txtWord(0..3)
  QString postal;                 // txtPostal
  QString notes;                  // txtNotes
  QString content;                // txtOcr
  QString barcode;                // txtBarcode
  QString dateFrom, dateTo;       // dtFrom, dtTo as "yyyymmdd"
  bool foldersOnly = false;       // cbFoldersOnly
  bool thisFolder = false;        // cbThisFolderOnly
  QString simpleText;             // txtSimpleSearch
};

// A text criterion takes part when it holds anything but blanks.
bool IsFilled(const QString& text);

}  // namespace search
