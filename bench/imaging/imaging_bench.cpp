// Prints milliseconds per operation for an A4 page at 300 dpi (2481 x 3507):
// decode and encode through the imaging control and by direct Leptonica
// calls on the same bytes (with the ratio control / direct), then painting
// one page at 100 % and fitted into a window.

#include <leptonica/allheaders.h>

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <functional>
#include <vector>

#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/imaging_control.h"
#include "bench/bench_smoke.h"
#include "bench/bench_timing.h"

namespace {

// Draws one page, turns it into cases of 1, 8 and 24 bits, and times decoding and encoding of each
// through an ImageHolder beside the same work by direct Leptonica calls, then the painting by an
// ImagingControl. Each case first travels as a PNG into a Leptonica PIX, and the bytes encoded
// from that PIX are what both sides decode. In the loop the decode has to come before the encode,
// because the holder encodes the page that ImgLoadMemory left in it. A ratio above 1 means the
// control's side is slower.
constexpr int kWidth = 2481;
constexpr int kHeight = 3507;

QImage a4Page() {
  QImage page(kWidth, kHeight, QImage::Format_RGB32);
  // 11,811 dots per metre is 300 dpi (300 / 0.0254), which makes the page about 210 x 297 mm. The
  // 48 lines of text have their baselines from y = 420 to 3,240, inside the height of 3,507.
  page.setDotsPerMeterX(11811);
  page.setDotsPerMeterY(11811);
  page.fill(Qt::white);
  QPainter painter(&page);
  painter.fillRect(180, 150, 2100, 120, QColor(30, 60, 160));
  painter.setBrush(QColor(200, 30, 30));
  painter.drawEllipse(1900, 3000, 300, 300);
  QFont font(QStringLiteral("DejaVu Serif"));
  font.setPixelSize(50);  // 12 pt at 300 dpi
  painter.setFont(font);
  painter.setPen(Qt::black);
  for (int line = 0; line < 48; ++line) {
    painter.drawText(180, 420 + line * 60,
                     QStringLiteral("%1. The quick brown fox jumps over the lazy dog; "
                                    "pack my box with five dozen liquor jugs.")
                         .arg(line + 1));
  }
  return page;
}

using bench::medianMs;

// Leptonica allocated data, so it is released with lept_free once the bytes are copied; the caller
// must not use the pointer afterwards.
QByteArray leptBytes(l_uint8* data, size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  lept_free(data);
  return bytes;
}

struct Case {
  const char* name;
  int bits;
  int format;  // the control's format code
  imaging::ImageBuffer image;
  // Case has no destructor, so main destroys this itself after the last loop. While the vector
  // grows the pointer is still null, so copies of a Case made then share no PIX.
  PIX* pix = nullptr;
  QByteArray bytes;  // encoded by Leptonica, decoded by both sides
};

// G4 takes only 1-bit images, so the depth picks the format. For JPEG, jpegQualityFor translates
// the same code -2 that main passes to the holder, which keeps the quality equal on both sides.
QByteArray encodeDirect(const Case& c) {
  l_uint8* data = nullptr;
  size_t size = 0;
  if (c.bits == 1) {
    pixWriteMemTiff(&data, &size, c.pix, IFF_TIFF_G4);
  } else {
    pixSetChromaSampling(c.pix, 0);  // as the control writes colour
    pixWriteMemJpeg(&data, &size, c.pix, imaging::jpegQualityFor(-2), 0);
  }
  return leptBytes(data, size);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  setMsgSeverity(L_SEVERITY_NONE);

  const QImage colour = a4Page();
  std::vector<Case> cases;
  cases.push_back({"1-bit G4 TIFF",
                   1,
                   imaging::kFormatTiffG4Store,
                   imaging::ImageBuffer::fromQImage(
                       colour.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)),
                   nullptr,
                   {}});
  cases.push_back(
      {"8-bit JPEG",
       8,
       imaging::kFormatJpegStore,
       imaging::ImageBuffer::fromQImage(colour.convertToFormat(QImage::Format_Grayscale8)),
       nullptr,
       {}});
  cases.push_back({"24-bit JPEG",
                   24,
                   imaging::kFormatJpegStore,
                   imaging::ImageBuffer::fromQImage(colour),
                   nullptr,
                   {}});
  for (Case& c : cases) {
    // bytes holds the PNG only until Leptonica has read it; the encoding below then replaces it
    // with what both sides decode. The order matters, since encodeDirect works from c.pix.
    imaging::saveMemory(c.image, imaging::kFormatPngStore, 0, 0, c.bytes);  // lossless copy
    c.pix =
        pixReadMem(reinterpret_cast<const l_uint8*>(c.bytes.constData()), size_t(c.bytes.size()));
    c.bytes = encodeDirect(c);
  }

  std::printf("A4 page at 300 dpi, %d x %d; median of repeated runs, ms\n\n", kWidth, kHeight);
  std::printf("%-16s %10s %10s %10s %8s\n", "", "bytes", "control", "direct", "ratio");
  for (Case& c : cases) {
    const int runs = bench::size(c.bits == 1 ? 30 : 10, 1);
    imaging::ImageHolder holder;
    const double decodeControl = medianMs(runs, [&] { holder.ImgLoadMemory(c.bytes); });
    int directWidth = 0, directHeight = 0;
    // The PIX is destroyed within each run, as a 24-bit page takes about 35 MB (2,481 x 3,507 x 4
    // bytes). A failed decode leaves 0 x 0, which the agreement check below reports.
    const double decodeDirect = medianMs(runs, [&] {
      PIX* pix =
          pixReadMem(reinterpret_cast<const l_uint8*>(c.bytes.constData()), size_t(c.bytes.size()));
      directWidth = pix ? int(pixGetWidth(pix)) : 0;
      directHeight = pix ? int(pixGetHeight(pix)) : 0;
      pixDestroy(&pix);
    });
    bench::agree(holder.ImgWidth() == directWidth && holder.ImgHeight() == directHeight && directWidth == kWidth &&
                     directHeight == kHeight,
                 std::string(c.name) + ": the control and Leptonica decoded pages of different sizes");
    std::printf("%-16s %10lld %10.2f %10.2f %8.2f  decode\n", c.name,
                static_cast<long long>(c.bytes.size()), decodeControl, decodeDirect,
                decodeControl / decodeDirect);
    QByteArray out;
    const double encodeControl =
        medianMs(runs, [&] { holder.ImgSaveMemory(out, c.format, c.bits, -2); });
    const double encodeDirectMs = medianMs(runs, [&] { encodeDirect(c); });
    std::printf("%-16s %10lld %10.2f %10.2f %8.2f  encode\n", c.name,
                static_cast<long long>(out.size()), encodeControl, encodeDirectMs,
                encodeControl / encodeDirectMs);
  }

  {
    // The process's first widget paint sets Qt's painting up; keep that
    // out of the figures.
    imaging::ImagingControl warmUp;
    QImage target(64, 64, QImage::Format_RGB32);
    warmUp.resize(64, 64);
    warmUp.setImage(cases.front().image);
    warmUp.render(&target);
  }
  std::printf("\n(first: the control builds its picture of the page; again: it paints it)\n");
  std::printf("%-16s %14s %14s %14s %14s\n", "paint", "100 % first", "100 % again", "fit first",
              "fit again");
  for (Case& c : cases) {
    imaging::ImagingControl control;
    QImage target(kWidth, kHeight, QImage::Format_RGB32);
    control.resize(kWidth, kHeight);
    control.setImage(c.image);
    // Just one run is timed, because a second would already be a repeat; the control is created
    // anew for each case so that this render has its picture still to build.
    const double fullFirst = medianMs(1, [&] { control.render(&target); });
    const double fullAgain = medianMs(bench::size(5, 1), [&] { control.render(&target); });
    QImage window(800, 1000, QImage::Format_RGB32);
    control.resize(800, 1000);
    control.setImgSizeMode(imaging::kSizeFit);
    const double fitFirst = medianMs(1, [&] { control.render(&window); });
    const double fitAgain = medianMs(bench::size(10, 1), [&] { control.render(&window); });
    std::printf("%-16s %14.2f %14.2f %14.2f %14.2f\n", c.name, fullFirst, fullAgain, fitFirst,
                fitAgain);
  }
  for (Case& c : cases) pixDestroy(&c.pix);
  return 0;
}
