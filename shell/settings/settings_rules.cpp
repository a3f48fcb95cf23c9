/*
 * Converts between what the settings dialog shows and what is stored, without needing a window.
 * Scanner flags become five check boxes and return as a sum of bits, page-count text becomes a
 * number, and the word box becomes a list and back. The registry values are gathered into one
 * struct so that two states can be compared field by field. Apart from the registry reads, results
 * depend on the arguments alone.
 */
#include "shell/settings/settings_rules.h"

#include <QRegularExpression>
#include <cmath>

#include "foundations/registry.h"

namespace settings {

QString programKey() { return QString::fromLatin1(Registry::kSettingsKey); }
QString ocrKey() { return programKey() + QStringLiteral("\\Ocr"); }

// For 26 (2 + 8 + 16) boxes 3 and 4 are checked, and box 1 is clear because its bit is set. For 0
// only box 1 is checked.
std::array<bool, 5> twainBoxesFromFlags(std::int32_t flags) {
  std::array<bool, 5> checked{};
  for (std::size_t i = 0; i < kTwainTags.size(); ++i) {
    const bool set = (flags & kTwainTags[i]) != 0;
    checked[i] = kTwainTags[i] == kTwainStandardDriver ? !set : set;
  }
  return checked;
}

std::int32_t twainFlagsFromBoxes(const std::array<bool, 5>& checked) {
  std::int32_t flags = 0;
  for (std::size_t i = 0; i < kTwainTags.size(); ++i) {
    const bool counts = kTwainTags[i] == kTwainStandardDriver ? !checked[i] : checked[i];
    // Each tag is a different single bit, so adding gives the same result as a bitwise or.
    if (counts) flags += kTwainTags[i];
  }
  return flags;
}

bool deviceBoxFree(bool alternativeDriver, bool skipInitialisation) {
  return alternativeDriver && !skipInitialisation;
}

bool cacheKeyAccepted(QChar c) {
  // Character 8 is the backspace. Points are not counted here, so "1.2.3" can be typed and is
  // turned down by cacheCountFromText.
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') || c == QChar(8);
}

CacheCount cacheCountFromText(const QString& text) {
  static const QRegularExpression numeric(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
  if (!numeric.match(text).hasMatch()) return {false, kDefaultCacheSize};
  bool ok = false;
  const double value = text.toDouble(&ok);  // C locale: "." is the point
  // The limit is tested before the cast, because converting a double beyond the int32 range is
  // undefined.
  if (!ok || value > 2147483647.0) return {false, kDefaultCacheSize};
  // Halves go to the even number.
  return {true, static_cast<std::int32_t>(std::nearbyint(value))};
}

QString cacheTextFromStored(std::int32_t stored) {
  if (stored <= 0) return QString::number(kDefaultCacheSize);
  return QString::number(std::min<std::int32_t>(stored, 999));
}

ComparedSettings storedSettings() {
  const auto prog = [](const char* name) {
    return Registry::GetDWORD(HKEY_CURRENT_USER, programKey(), QString::fromLatin1(name));
  };
  const auto ocr = [](const char* name) {
    return Registry::GetDWORD(HKEY_CURRENT_USER, ocrKey(), QString::fromLatin1(name));
  };
  ComparedSettings s;
  s.twainFlags = prog("TwainFlags");
  s.printMode = prog("PrintMode");
  s.databaseCheck = prog("DatabaseCheck");
  s.fixedTemplate = ocr("FixedTemplate");
  s.exportProperties = prog("ExportProperties");
  s.compressMail = prog("CompressMail");
  s.primLanguage = ocr("PrimLanguage");
  s.secLanguage = ocr("SecLanguage");
  s.autoOpenDoc = ocr("AutoOpenDoc");
  s.ocrAfterScan = ocr("OcrAfterScan");
  return s;
}

// A field added to ComparedSettings must also be added here and in storedSettings, or its change
// goes unnoticed.
bool settingsDiffer(const ComparedSettings& a, const ComparedSettings& b, bool wordsChanged) {
  return a.twainFlags != b.twainFlags || a.printMode != b.printMode ||
         a.databaseCheck != b.databaseCheck || a.fixedTemplate != b.fixedTemplate ||
         a.exportProperties != b.exportProperties || a.compressMail != b.compressMail ||
         a.primLanguage != b.primLanguage || a.secLanguage != b.secLanguage ||
         a.autoOpenDoc != b.autoOpenDoc || a.ocrAfterScan != b.ocrAfterScan || wordsChanged;
}

QStringList wordsFromText(const QString& text) {
  // CR LF stands first so that the pair counts as one break.
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
  QStringList words;
  for (QString line : text.split(lineBreak)) {
    if (line.size() > kWordLength) {
      // Never split a character made of two UTF-16 units.
      line.truncate(line.at(kWordLength - 1).isHighSurrogate() ? kWordLength - 1 : kWordLength);
    }
    // Tested after the cut, so a line that starts with 50 blanks is dropped even when text follows
    // them.
    if (!line.trimmed().isEmpty()) words.append(line);
  }
  return words;
}

// The last word gets a break too; wordsFromText skips the empty piece this leaves.
QString textFromWords(const QStringList& words) {
  QString text;
  for (const QString& word : words) text += word + QLatin1Char('\n');
  return text;
}

}  // namespace settings
