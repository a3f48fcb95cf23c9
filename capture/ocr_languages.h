#pragma once
// The recognition languages: one table shared by the settings dialog's
// language lists and the recognition driver. A language is offered when its
// engine file is in the program folder's "Ocr" folder (the build links the
// system's files there); the two entries without a file are always offered.
// Digits has no engine model and is never offered.

#include <QString>
#include <array>
#include <cstdint>

namespace capture {

struct OcrLanguageRow {
  std::uint8_t flag;    // stored in PrimLanguage / SecLanguage
  int captionId;        // text number of the caption
  const char* caption;  // its default
  int engineCode;       // the code SetLanguages takes
  const char* file;     // in the Ocr folder; empty: needs none
  bool needsNoFile;     // offered always (when file is empty)
};

// In list order: <none>, Dutch, English, German, French, Italian, Spanish,
// Digits, Alfabetical.
inline constexpr int kOcrLanguageCount = 9;
const std::array<OcrLanguageRow, kOcrLanguageCount>& ocrLanguageTable();

// One entry of the settings dialog's lists.
struct OcrLanguageEntry {
  std::uint8_t flag = 0;
  bool available = false;
  QString caption;
  QString file;
};

// The entry of table index 0 to 8 (another index: not available); the
// caption through the resource texts. ocrFolder is the program folder's
// "Ocr" folder.
OcrLanguageEntry FillOcrLanguageTable(int index, const QString& ocrFolder);

// The program folder's "Ocr" folder.
QString ocrLanguageFolder();

// A language flag as the engine's code: 0 -> 0, 1 -> 10, 2 -> 1, 4 -> 2,
// 8 -> 3, 16 -> 5, 32 -> 4, 64 -> 10, 128 -> 0, any other value -> 1.
int mapOcrLanguage(int flag);

// The codes of a run from the stored flags: a primary 0 counts as 1, a
// secondary equal to the primary as 0.
struct OcrLanguageCodes {
  int primary;
  int secondary;
};
OcrLanguageCodes ocrLanguageCodes(int primaryFlag, int secondaryFlag);

}  // namespace capture
