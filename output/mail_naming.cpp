/*
 * Turns document names, image depths and resolutions into the file names, formats, scale and body
 * text of a mail. The functions keep no state and do not call one another.
 */
#include "output/mail_naming.h"

#include "foundations/document_file_name.h"
#include "foundations/file_operations.h"

namespace output {

QString MailFileName(const QString& documentName) {
  return FileOperations::DocumentFileName(documentName, FileOperations::kMailNameRules);
}

MailImageFormat MailFormatForBits(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 8:
    case 12:
    case 16:
    case 24:
      return {QStringLiteral(".jpg"), 10};
    case 1:
      return {QStringLiteral(".tif"), 29};
    default:
      return {QStringLiteral(".tif"), 87};
  }
}

// 300 dpi gives 0.5. Zero and negative values take the other branch, so nothing is divided by
// zero.
double MailReductionFactor(int dpi) { return dpi > 150 ? 150.0 / dpi : 1.0; }

QString DoubleText(double value) { return QString::number(value, 'g', 15); }

// The mark follows the name directly, so any space between them must be part of the mark.
QString MailBodyLine(const QString& path, bool bSelection, const QString& selectionMark) {
  return FileOperations::GetFileName(path) + (bSelection ? selectionMark : QString()) +
         QStringLiteral("\r\n");
}

}  // namespace output
