#pragma once
// A document's or folder's name as one file-name component. Export, mail and
// the opening of stored files each ask for their own marks; the rules they
// share stand here once.

#include <QChar>
#include <QString>
#include <optional>

namespace FileOperations {

struct FileNameRules {
  // Surrounding white space goes first.
  bool trimmed = false;
  // Control characters (below 0x20, 0x7f) become this mark; none: they stay.
  std::optional<QChar> controlMark;
  // Unicode's other control characters and the line and paragraph
  // separators count as control characters too.
  bool unicodeControls = false;
  // Stands for each leading dot marked, and alone for an empty name.
  QChar mark = QLatin1Char('_');
  // Only a first leading dot is marked (never hidden); a name of dots only
  // has every dot marked (never "." or ".."). Otherwise every leading dot is.
  bool firstDotOnly = false;
};

// The name made safe by SafeFileName, then the rules: the result is never
// empty, never "." or "..", never hidden, and holds no "/".
QString DocumentFileName(const QString& name, const FileNameRules& rules);

// The rules the programs ask for. An exported file or folder: trimmed, every
// control character "#", "#" for a first dot, a name of dots or nothing.
inline constexpr FileNameRules kExportNameRules{.trimmed = true,
                                                .controlMark = QLatin1Char('#'),
                                                .unicodeControls = true,
                                                .mark = QLatin1Char('#'),
                                                .firstDotOnly = true};
// A mailed file: control characters (NUL, line ends) and leading dots "_".
inline constexpr FileNameRules kMailNameRules{.controlMark = QLatin1Char('_')};
// A stored file opened in the temporary folder: leading dots "_".
inline constexpr FileNameRules kTempFileNameRules{};

}  // namespace FileOperations
