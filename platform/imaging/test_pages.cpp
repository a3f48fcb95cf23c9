/*
 * Supplies a drawn page at several depths, flat files written through Leptonica, and measures for
 * comparing pictures. page starts from textPage at each depth, so results at different depths show
 * the same content. The measures convert to 8-bit grey first, or take one pixel's grey, and so
 * accept images of different depths.
 */
#include "platform/imaging/test_pages.h"

#include <leptonica/allheaders.h>

#include <QFile>
#include <QFont>
#include <QPainter>
#include <cmath>
#include <cstdlib>

#include "platform/imaging/image_holder.h"
#include "platform/imaging/leptonica_pix.h"

namespace testpages {

QImage textPage(int width, int height, int dpi) {
  QImage page(width, height, QImage::Format_RGB32);
  page.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
  page.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
  page.fill(Qt::white);
  QPainter painter(&page);
  // Drawing below is in units of an 850 x 1100 page, so the box, bar and text keep their relative
  // places at any size; 300 x 400 scales by about 0.353 and 0.364.
  painter.scale(width / 850.0, height / 1100.0);
  painter.fillRect(kBlackBox, Qt::black);
  painter.fillRect(kRedBar, QColor(220, 0, 0));
  QFont font(QStringLiteral("DejaVu Serif"));
  font.setPixelSize(22);
  painter.setFont(font);
  painter.setPen(Qt::black);
  for (int line = 0; line < 24; ++line) {
    painter.drawText(
        60, 200 + line * 28,
        QStringLiteral("Line %1: the quick brown fox jumps over the lazy dog").arg(line));
  }
  return page;
}

imaging::ImageBuffer page(int bits, int width, int height, int dpi) {
  const QImage colour = textPage(width, height, dpi);
  switch (bits) {
    case 1:
      // Thresholding makes each pixel plain black or white, without dither dots that would disturb
      // pixel counts.
      return imaging::ImageBuffer::fromQImage(
          colour.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither));
    case 8:
      return imaging::ImageBuffer::fromQImage(colour.convertToFormat(QImage::Format_Grayscale8));
    case 4: {
      // Sixteen grey levels through the control's own combine.
      imaging::ImageHolder grey;
      imaging::ImageHolder canvas;
      grey.setImage(
          imaging::ImageBuffer::fromQImage(colour.convertToFormat(QImage::Format_Grayscale8)));
      canvas.ImgCreate(width, height, 4);
      canvas.ImgCombinePrepare();
      canvas.ImgCombine(imaging::kCombineCopy, grey.ImgHandle());
      imaging::ImageBuffer result = canvas.image();
      // ImgCreate was given just size and depth, so the resolution is set on the result.
      result.setResolution(dpi, dpi);
      return result;
    }
    default:
      return imaging::ImageBuffer::fromQImage(colour);
  }
}

double meanGreyDifference(const QImage& a, const QImage& b) {
  // 255 is the largest mean possible, so pictures of different sizes count as wholly different.
  if (a.size() != b.size()) return 255;
  const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
  const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
  double sum = 0;
  for (int y = 0; y < ga.height(); ++y) {
    const uchar* la = ga.constScanLine(y);
    const uchar* lb = gb.constScanLine(y);
    for (int x = 0; x < ga.width(); ++x) sum += std::abs(int(la[x]) - int(lb[x]));
  }
  return sum / (double(ga.width()) * ga.height());
}

int greyAt(const imaging::ImageBuffer& image, int x, int y) {
  // Converts the whole image for one pixel, which is costly in a loop over many.
  return qGray(image.toQImage().pixel(x, y));
}

int darkPixels(const imaging::ImageBuffer& image, const QRect& rect) {
  const QImage picture = image.toQImage().convertToFormat(QImage::Format_Grayscale8);
  // A rectangle outside the picture leaves an empty clip, and the count is 0.
  const QRect clip = rect & picture.rect();
  int count = 0;
  for (int y = clip.top(); y <= clip.bottom(); ++y) {
    const uchar* line = picture.constScanLine(y);
    for (int x = clip.left(); x <= clip.right(); ++x) count += line[x] < 128 ? 1 : 0;
  }
  return count;
}

QString writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  return path;
}

// Takes over a buffer that Leptonica allocated: the bytes are copied and the buffer freed, so data
// must not be used afterwards.
QByteArray fromLept(unsigned char* data, size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  lept_free(data);
  return bytes;
}

QByteArray flatLeptFile(int width, int height, int depth, std::uint32_t value, int spp,
                        const LeptWriter& write) {
  const imaging::PixPtr pix(pixCreate(width, height, depth));
  if (!pix) return {};
  // At other depths value is ignored and the pixels stay 0, as pixCreate leaves them.
  if (depth == 8 || depth == 32) pixSetAllArbitrary(pix.get(), value);
  if (depth == 32) pixSetSpp(pix.get(), spp);
  l_uint8* data = nullptr;
  size_t size = 0;
  const int failed = write(&data, &size, pix.get());
  // Runs before failed is looked at, so that a buffer left by a failed write is freed too.
  const QByteArray bytes = fromLept(data, size);
  return failed ? QByteArray() : bytes;
}

}  // namespace testpages
