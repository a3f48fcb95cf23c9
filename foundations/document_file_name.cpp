/*
 * Turns a name into one file-name component in a fixed order: trimming, SafeFileName, control
 * characters, the empty name, leading dots.
 */
#include "foundations/document_file_name.h"

#include <algorithm>

#include "foundations/file_operations.h"

namespace FileOperations {
namespace {

bool isControl(QChar c, bool unicodeControls) {
  if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
  return unicodeControls && (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
                             c == QChar::ParagraphSeparator);
}

}  // namespace

QString DocumentFileName(const QString& name, const FileNameRules& rules) {
  QString safe = SafeFileName(rules.trimmed ? name.trimmed() : name);
  if (rules.controlMark) {
    for (QChar& c : safe) {
      if (isControl(c, rules.unicodeControls)) c = *rules.controlMark;
    }
  }
  if (safe.isEmpty()) return QString(rules.mark);
  qsizetype dots = 0;
  while (dots < safe.size() && safe[dots] == QLatin1Char('.')) ++dots;
  // With this rule "..hidden" has 2 dots in 8 characters, cut to 1, which gives "#.hidden" for the
  // mark "#"; ".." is all dots, keeps 2 and becomes "##".
  if (rules.firstDotOnly && dots < safe.size()) dots = std::min<qsizetype>(dots, 1);
  safe.replace(0, dots, QString(dots, rules.mark));
  return safe;
}

}  // namespace FileOperations
