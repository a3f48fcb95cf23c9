#pragma once
// The pure rules of mailing: file names, the format of an image file by its
// depth, the reduction factor and its log text, and the body lines.

#include <QString>

namespace output {

// A list item as the mail command reads it: its key tells the kind, its Tag
// the row's ID, its text the document's name.
struct MailItem {
  QString key;
  std::int32_t id = 0;
  QString text;
};

// A document name as a file name inside a mail's folder: the unsafe
// characters of FileOperations::SafeFileName and control characters (NUL,
// line ends) become "#" and "_", leading dots "_" (never hidden, never "."
// or ".."), and an empty name "_".
QString MailFileName(const QString& documentName);

// The extension and format code of an image file of that depth: 8, 12, 16
// and 24 bits ".jpg" (10), 1 bit ".tif" (29), any other ".tif" (87).
struct MailImageFormat {
  QString extension;
  int formatCode = 0;
};
MailImageFormat MailFormatForBits(int bitsPerPixel);

// 150 / dpi above 150 dpi, else 1.
double MailReductionFactor(int dpi);
// A Double as text: up to 15 significant digits, "." and no trailing zeros
// ("0.5", "1", "0.428571428571429").
QString DoubleText(double value);

// One body line: the file's name without its folder, the selection mark
// when bSelection, then CR LF.
QString MailBodyLine(const QString& path, bool bSelection, const QString& selectionMark);

}  // namespace output
