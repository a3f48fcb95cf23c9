#pragma once
// Reads printed PDF files back for the tests: the page count and page size
// from pdfinfo, and the inked box of a page rendered by pdftoppm.

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace printtest {

struct PdfInfo {
  int pages = 0;
  double widthPt = 0;
  double heightPt = 0;
};

inline PdfInfo ReadPdfInfo(const QString& file) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {file});
  p.waitForFinished(30000);
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  PdfInfo info;
  const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
  if (pages.hasMatch()) info.pages = pages.captured(1).toInt();
  const auto size =
      QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(out);
  if (size.hasMatch()) {
    info.widthPt = size.captured(1).toDouble();
    info.heightPt = size.captured(2).toDouble();
  }
  return info;
}

// Page `page` (1-based) at `dpi` in grey.
inline QImage RenderPage(const QString& file, int dpi, int page = 1) {
  QTemporaryDir dir;
  const QString base = dir.filePath(QStringLiteral("page"));
  QProcess p;
  p.start(QStringLiteral("pdftoppm"),
          {QStringLiteral("-gray"), QStringLiteral("-r"), QString::number(dpi),
           QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
           QStringLiteral("-singlefile"), file, base});
  p.waitForFinished(60000);
  return QImage(base + QStringLiteral(".pgm"));
}

// The bounding box of the pixels darker than mid grey; null when none.
inline QRect InkBox(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    const uchar* line = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      const int v =
          image.format() == QImage::Format_Grayscale8 ? line[x] : qGray(image.pixel(x, y));
      if (v < 128) box = box.united(QRect(x, y, 1, 1));
    }
  }
  return box;
}

}  // namespace printtest
