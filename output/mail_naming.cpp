#include "output/mail_naming.h"

#include "foundations/file_operations.h"

namespace output {

QString MailFileName(const QString& documentName) {
  QString safe = FileOperations::SafeFileName(documentName);
  for (QChar& c : safe) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char('_');
  }
  qsizetype dots = 0;
  while (dots < safe.size() && safe[dots] == QLatin1Char('.')) ++dots;
  safe.replace(0, dots, QString(dots, QLatin1Char('_')));
  return safe.isEmpty() ? QStringLiteral("_") : safe;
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

double MailReductionFactor(int dpi) { return dpi > 150 ? 150.0 / dpi : 1.0; }

QString DoubleText(double value) { return QString::number(value, 'g', 15); }

QString MailBodyLine(const QString& path, bool bSelection, const QString& selectionMark) {
  return FileOperations::GetFileName(path) + (bSelection ? selectionMark : QString()) +
         QStringLiteral("\r\n");
}

}  // namespace output
