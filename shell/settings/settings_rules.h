#pragma once
// The rules of the settings dialog that need no window: the scanner bits and
// their boxes, the page-count text, the settings compared before saving, and
// the word list's text form.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace settings {

// Registry values of the dialog: below the program key, or its "Ocr" subkey.
QString programKey();
QString ocrKey();

// The scanner boxes Check(0) to Check(4) carry these TwainFlags bits.
inline constexpr std::array<int, 5> kTwainTags = {1, 2, 4, 8, 16};
inline constexpr int kTwainStandardDriver = 2;  // the one inverted bit

// Box i is checked for the stored flags; bit 2 shows inverted (the box means
// the alternative driver, the bit the standard one).
std::array<bool, 5> twainBoxesFromFlags(std::int32_t flags);
// The flags the boxes stand for: only the five bits above.
std::int32_t twainFlagsFromBoxes(const std::array<bool, 5>& checked);

// The device-selection box is free only with the alternative driver on and
// the skip-initialisation box clear; otherwise it is forced on and disabled.
bool deviceBoxFree(bool alternativeDriver, bool skipInitialisation);

// Characters the page-count field accepts from the keyboard.
bool cacheKeyAccepted(QChar c);
inline constexpr int kCacheFieldLength = 3;
inline constexpr std::int32_t kDefaultCacheSize = 20;

// A page-count text: digits with at most one "." and at least one digit is
// numeric, rounded half to even (the decimal point is "." in every locale).
// Anything else is not numeric: the count becomes 20.
struct CacheCount {
  bool numeric;
  std::int32_t value;
};
CacheCount cacheCountFromText(const QString& text);
// The text a stored CacheSize shows: the number, "20" when 0 or less, and at
// most 999 (the field holds three digits).
QString cacheTextFromStored(std::int32_t stored);

// The values compared before the save question, in the order compared.
struct ComparedSettings {
  std::int32_t twainFlags = 0;
  std::int32_t printMode = 0;
  std::int32_t databaseCheck = 0;
  std::int32_t fixedTemplate = 0;
  std::int32_t exportProperties = 0;
  std::int32_t compressMail = 0;
  std::int32_t primLanguage = 0;
  std::int32_t secLanguage = 0;
  std::int32_t autoOpenDoc = 0;
  std::int32_t ocrAfterScan = 0;
};
// The stored values, missing ones as Registry::kMissingNumber.
ComparedSettings storedSettings();
// True when a value differs or the words were typed in.
bool settingsDiffer(const ComparedSettings& shown, const ComparedSettings& stored,
                    bool wordsChanged);

// Words of the list box as stored: split at every line break (CR LF, LF or
// CR), each cut to 50 characters, lines blank after trimming skipped, the
// rest kept untrimmed and in order.
inline constexpr int kWordLength = 50;
QStringList wordsFromText(const QString& text);
// The list box's text: each word followed by a line break.
QString textFromWords(const QStringList& words);

}  // namespace settings
