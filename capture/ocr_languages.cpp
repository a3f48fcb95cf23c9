/*
 * Holds the fixed table of recognition languages and derives the rest from its rows: the list
 * entries, with a look on disk for the engine file, and the engine codes of a run. A list index
 * picks a row by position, while a stored setting is matched against the row's flag, so the two
 * numbers must not be mixed.
 */
#include "capture/ocr_languages.h"

#include <QFileInfo>

#include "foundations/file_operations.h"
#include "foundations/lanuage.h"

namespace capture {

const std::array<OcrLanguageRow, kOcrLanguageCount>& ocrLanguageTable() {
  static const std::array<OcrLanguageRow, kOcrLanguageCount> table{{
      {0, 1012, "<none>", 0, "", true},
      {1, 1005, "Dutch", 10, "nld.traineddata", false},
      {2, 1002, "English", 1, "eng.traineddata", false},
      {4, 1001, "German", 2, "deu.traineddata", false},
      {8, 1003, "French", 3, "fra.traineddata", false},
      {16, 1004, "Italian", 5, "ita.traineddata", false},
      {32, 1006, "Spanish", 4, "spa.traineddata", false},
      {128, 1007, "Digits", 0, "", false},
      {64, 1013, "Alfabetical", 10, "", true},
  }};
  return table;
}

QString ocrLanguageFolder() { return FileOperations::GetAppPath() + QStringLiteral("/Ocr"); }

OcrLanguageEntry FillOcrLanguageTable(int index, const QString& ocrFolder) {
  OcrLanguageEntry entry;
  if (index < 0 || index >= kOcrLanguageCount) return entry;
  const OcrLanguageRow& row = ocrLanguageTable()[std::size_t(index)];
  entry.flag = row.flag;
  entry.caption = Lanuage::GetText(row.captionId, QString::fromLatin1(row.caption));
  entry.file = QString::fromLatin1(row.file);
  // Digits has an empty file name and needsNoFile false, so it takes neither branch and stays
  // unavailable.
  if (row.needsNoFile) {
    entry.available = true;
  } else if (!entry.file.isEmpty() && QFileInfo(ocrFolder).isDir()) {
    entry.available = QFileInfo(ocrFolder + QLatin1Char('/') + entry.file).isFile();
  }
  return entry;
}

int mapOcrLanguage(int flag) {
  // Whole values are compared, not bits: 3 matches no row and gives 1.
  for (const OcrLanguageRow& row : ocrLanguageTable()) {
    if (row.flag == flag) return row.engineCode;
  }
  return 1;
}

OcrLanguageCodes ocrLanguageCodes(int primaryFlag, int secondaryFlag) {
  const int primary = primaryFlag == 0 ? 1 : primaryFlag;
  // Compared after a primary 0 became 1: flags 0 and 1 turn into 1 and 0, so the codes are 10 and
  // 0.
  const int secondary = secondaryFlag == primary ? 0 : secondaryFlag;
  return {mapOcrLanguage(primary), mapOcrLanguage(secondary)};
}

}  // namespace capture
