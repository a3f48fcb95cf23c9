// Three measurements of the page store's image work, each printed as ratios
// from one run:
//  1. JPEG generations: a colour A4 page at 300 dpi saved, loaded and turned
//     a quarter four times over, as edits in the viewer do; the PSNR to the
//     original per quality and chroma sampling, and the control's own choice
//     (a smoke run: the page's top eighth, two qualities).
//  2. Appending 100 colour pages to one multipage TIFF: time of the last ten
//     appends against the first ten (1 when each append costs the same).
//  3. Peak memory of one decode against the size of the decoded image and
//     against what the header check counted for it (at most 1).
//  4. A grey progressive JPEG whose last scan repeats 1,000 times: the
//     header check that refuses it against the decode of the same file
//     without the repeats.
//  5. Files whose headers cost more than their pictures, checked and
//     loaded from disk as an import does, against Leptonica reading the
//     same file: comment lines, a GIF comment of one-byte blocks, frames
//     and compressed text; and TIFFs of 500 and 5,000 pages, every page
//     checked and then loaded, against Leptonica reading all pages in one
//     pass (the time per page the same at both sizes: nothing grows with
//     the square of the pages).

#include <leptonica/allheaders.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_smoke.h"
#include "bench/bench_timing.h"
#include "platform/imaging/decode_check.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_edits.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/test_size_claims.h"

namespace {

constexpr int kWidth = 2481;
constexpr int kHeight = 3507;

QImage a4Page() {
  QImage page(kWidth, kHeight, QImage::Format_RGB32);
  page.setDotsPerMeterX(11811);
  page.setDotsPerMeterY(11811);
  page.fill(Qt::white);
  QPainter painter(&page);
  painter.fillRect(180, 150, 2100, 120, QColor(30, 60, 160));
  painter.setBrush(QColor(200, 30, 30));
  painter.drawEllipse(1900, 3000, 300, 300);
  QLinearGradient photo(300, 2400, 1500, 3300);
  photo.setColorAt(0, QColor(240, 200, 120));
  photo.setColorAt(1, QColor(40, 110, 60));
  painter.fillRect(300, 2400, 1200, 900, photo);
  QFont font(QStringLiteral("DejaVu Serif"));
  font.setPixelSize(50);  // 12 pt at 300 dpi
  painter.setFont(font);
  painter.setPen(Qt::black);
  for (int line = 0; line < 30; ++line) {
    painter.setPen(line % 5 == 4 ? QColor(180, 0, 0) : QColor(0, 0, 0));
    painter.drawText(180, 420 + line * 60,
                     QStringLiteral("%1. The quick brown fox jumps over the lazy dog; "
                                    "pack my box with five dozen liquor jugs.")
                         .arg(line + 1));
  }
  return page;
}

double psnr(const QImage& a, const QImage& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      const int dr = qRed(p[x]) - qRed(q[x]);
      const int dg = qGreen(p[x]) - qGreen(q[x]);
      const int db = qBlue(p[x]) - qBlue(q[x]);
      sum += dr * dr + dg * dg + db * db;
    }
  }
  const double mse = sum / (3.0 * a.width() * a.height());
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Four generations: encode, decode, a quarter turn.
double generations(const imaging::ImageBuffer& original,
                   const std::function<QByteArray(const imaging::ImageBuffer&)>& encode,
                   qsizetype& firstSize) {
  imaging::ImageBuffer page = original;
  for (int turn = 0; turn < 4; ++turn) {
    const QByteArray bytes = encode(page);
    if (turn == 0) firstSize = bytes.size();
    imaging::loadMemory(bytes, 0, page);
    imaging::rotateImage(page, 90);
  }
  return psnr(original.toQImage(), page.toQImage().convertToFormat(QImage::Format_RGB32));
}

// The smoke run takes the page's top eighth (its heading, the first lines
// of text) and two qualities: four generations of the whole page at each
// quality take most of a real run.
void jpegGenerations(const imaging::ImageBuffer& a4) {
  imaging::ImageBuffer page = a4;
  if (bench::smoke()) imaging::trimImage(page, QRect(0, 0, kWidth, kHeight / 8));
  std::printf("1. JPEG, four generations of a colour %s (PSNR to the original, dB)\n",
              bench::smoke() ? "A4 page's top eighth" : "A4 page");
  std::printf("%-24s %10s %12s\n", "", "PSNR", "bytes (1st)");
  const std::vector<int> qualities =
      bench::smoke() ? std::vector<int>{80, 90} : std::vector<int>{80, 85, 90, 92, 95};
  for (const int quality : qualities) {
    for (const bool subsampled : {true, false}) {
      qsizetype size = 0;
      const double db = generations(
          page,
          [&](const imaging::ImageBuffer& image) {
            QByteArray png;
            imaging::saveMemory(image, imaging::kFormatPngStore, 0, 0, png);
            PIX* pix =
                pixReadMem(reinterpret_cast<const l_uint8*>(png.constData()), size_t(png.size()));
            if (!subsampled) pixSetChromaSampling(pix, 0);
            l_uint8* data = nullptr;
            size_t n = 0;
            pixWriteMemJpeg(&data, &n, pix, quality, 0);
            pixDestroy(&pix);
            QByteArray out(reinterpret_cast<const char*>(data), qsizetype(n));
            lept_free(data);
            return out;
          },
          size);
      std::printf("q%-3d %-19s %10.2f %12lld\n", quality, subsampled ? "4:2:0" : "4:4:4", db,
                  static_cast<long long>(size));
    }
  }
  qsizetype size = 0;
  const double db = generations(
      page,
      [](const imaging::ImageBuffer& image) {
        QByteArray out;
        imaging::saveMemory(image, imaging::kFormatJpegStore, 24, -2, out);
        return out;
      },
      size);
  std::printf("%-24s %10.2f %12lld  (store: format 5, quality -2 = q%d)\n\n", "control", db,
              static_cast<long long>(size), imaging::jpegQualityFor(-2));
}

void tiffAppends(const imaging::ImageBuffer& page) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("pages.tif"));
  imaging::ImageBuffer small = page;
  imaging::resizeImage(small, kWidth / 2, kHeight / 2, 1);
  std::vector<double> ms;
  const int appends = bench::size(100, 20);
  for (int i = 0; i < appends; ++i) {
    const auto start = std::chrono::steady_clock::now();
    imaging::saveFile(small, path, imaging::kFormatTiffFile, 24, 2, true);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  double first = 0, last = 0;
  for (int i = 0; i < 10; ++i) {
    first += ms[size_t(i)];
    last += ms[size_t(appends - 10 + i)];
  }
  imaging::FileInfo info;
  imaging::readFileInfo(path, 0, info);
  std::printf("2. %d colour pages (%d x %d) appended to one TIFF: %d pages, %.0f MB\n", appends,
              small.width(), small.height(), info.pageCount, double(QFileInfo(path).size()) / 1e6);
  std::printf("   appends 1-10: %.1f ms each, the last ten: %.1f ms each, ratio %.2f\n\n",
              first / 10, last / 10, last / first);
  bench::agree(info.pageCount == appends, "the TIFF holds " + std::to_string(info.pageCount) +
                                              " of " + std::to_string(appends) + " appended pages");
}

long rssKb() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (f != nullptr) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Decodes in a child and answers the child's peak growth in kB.
long decodePeakKb(const QByteArray& bytes, long long& heldBytes) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const long before = rssKb();
    imaging::ImageBuffer image;
    imaging::loadMemory(bytes, 0, image);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long long result[2] = {
        usage.ru_maxrss - before,
        (long long)image.width() * image.height() * (image.bitsPerPixel() == 24 ? 4 : 1)};
    if (write(fds[1], result, sizeof result) != sizeof result) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  long long result[2] = {-1, 0};
  if (read(fds[0], result, sizeof result) != sizeof result) result[0] = -1;
  close(fds[0]);
  waitpid(child, nullptr, 0);
  heldBytes = result[1];
  return long(result[0]);
}

void decodePeaks(const QImage& colour) {
  std::printf("3. Peak memory of one decode against the decoded image and the count\n");
  std::printf("%-34s %10s %10s %8s %10s %8s\n", "", "image MB", "peak MB", "ratio", "counted MB",
              "ratio");
  const QImage square = colour.copy(0, 0, 2400, 2400);
  auto encoded = [](const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
  };
  QImage alpha16 = square.convertToFormat(QImage::Format_RGBA64);
  QImage alpha8 = square.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < 2400; y += 2) {
    for (int x = 0; x < 2400; ++x) {
      alpha16.setPixelColor(x, y, QColor(200, 20, 20, 128));
      alpha8.setPixelColor(x, y, QColor(200, 20, 20, 128));
    }
  }
  QByteArray jpeg, tiff;
  const imaging::ImageBuffer page = imaging::ImageBuffer::fromQImage(colour);
  imaging::saveMemory(page, imaging::kFormatJpegStore, 24, -2, jpeg);
  imaging::saveMemory(page, imaging::kFormatTiffFile, 24, 0, tiff);
  QByteArray progressive;
  {
    const QImage rgb = colour.convertToFormat(QImage::Format_RGB888);
    PIX* pix = pixCreate(rgb.width(), rgb.height(), 32);
    for (int y = 0; y < rgb.height(); ++y) {
      const uchar* in = rgb.constScanLine(y);
      l_uint32* line = pixGetData(pix) + qsizetype(y) * pixGetWpl(pix);
      for (int x = 0; x < rgb.width(); ++x)
        composeRGBPixel(in[3 * x], in[3 * x + 1], in[3 * x + 2], line + x);
    }
    pixSetChromaSampling(pix, 0);
    l_uint8* data = nullptr;
    size_t size = 0;
    pixWriteMemJpeg(&data, &size, pix, 75, 1);
    pixDestroy(&pix);
    progressive = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    lept_free(data);
  }
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"PNG 16-bit RGBA 2400 x 2400", encoded(alpha16, "png")},
      {"PNG 8-bit RGBA 2400 x 2400", encoded(alpha8, "png")},
      {"JPEG colour A4", jpeg},
      {"progressive JPEG colour A4, 4:4:4", progressive},
      {"TIFF LZW colour A4", tiff},
  };
  for (const auto& c : cases) {
    long long held = 0;
    const long peak = decodePeakKb(c.bytes, held);
    long long counted = 0;
    bench::agree(imaging::checkDecode(c.bytes, 0, false, counted) == imaging::kImgOk,
                 std::string(c.name) + " passes the header check");
    std::printf("%-34s %10.1f %10.1f %8.2f %10.1f %8.2f\n", c.name, double(held) / 1e6,
                double(peak) / 1e3, held > 0 ? double(peak) * 1e3 / double(held) : 0.0,
                double(counted) / 1e6, counted > 0 ? double(peak) * 1e3 / double(counted) : 0.0);
  }
}

using bench::medianMs;

// A grey progressive JPEG of w x h, its last scan (a refinement of every
// block) followed by `repeats` copies of itself.
QByteArray progressiveRepeating(int w, int h, int repeats) {
  PIX* pix = pixCreate(w, h, 8);
  pixSetAllArbitrary(pix, 0x80);
  l_uint8* data = nullptr;
  size_t size = 0;
  pixWriteMemJpeg(&data, &size, pix, 75, 1);
  pixDestroy(&pix);
  const QByteArray jpeg(reinterpret_cast<const char*>(data), qsizetype(size));
  lept_free(data);
  const qsizetype end = jpeg.lastIndexOf("\xff\xd9");
  const qsizetype last = jpeg.lastIndexOf("\xff\xda", end);
  if (end < 0 || last < 0) return jpeg;
  return jpeg.left(end) + jpeg.mid(last, end - last).repeated(repeats) + jpeg.mid(end);
}

void repeatedScans() {
  const int side = bench::size(8000, 800);
  std::printf("4. Grey progressive JPEG of %d x %d, its last scan repeated 1,000 times\n", side,
              side);
  const QByteArray sound = progressiveRepeating(side, side, 0);
  const QByteArray repeated = progressiveRepeating(side, side, 1000);
  int soundAnswer = -1, repeatedAnswer = -1;
  const double decodeMs = medianMs(bench::size(3, 1), [&] {
    imaging::ImageBuffer image;
    soundAnswer = imaging::loadMemory(sound, 0, image);
  });
  const double refuseMs = medianMs(bench::size(3, 1), [&] {
    imaging::ImageBuffer image;
    repeatedAnswer = imaging::loadMemory(repeated, 0, image);
  });
  bench::agree(soundAnswer == imaging::kImgOk, "the sound progressive file loads");
  bench::agree(repeatedAnswer == imaging::kImgErrCompressedData,
               "the file of 1,000 more scans is refused as damaged");
  std::printf("%-44s %10.1f ms (%lld bytes)\n", "decode of the sound file", decodeMs,
              (long long)sound.size());
  std::printf("%-44s %10.3f ms (%lld bytes)\n", "refusal of the repeated scans", refuseMs,
              (long long)repeated.size());
  std::printf("%-44s %10.3f\n", "ratio refusal / sound decode", refuseMs / decodeMs);
}

// The import's reading of a file: its information, then every page's, then
// every page loaded. The pages loaded.
int importRead(const QString& path) {
  imaging::FileInfo info;
  if (imaging::readFileInfo(path, 0, info) != imaging::kImgOk) return 0;
  const int pages = info.pageCount;
  for (int page = 1; page <= pages && pages > 1; ++page) {
    if (imaging::readFileInfo(path, page, info) != imaging::kImgOk) return 0;
  }
  int loaded = 0;
  for (int page = 1; page <= pages; ++page) {
    imaging::ImageBuffer image;
    if (imaging::loadFile(path, page, image) == imaging::kImgOk) ++loaded;
  }
  return loaded;
}

// Leptonica reading every page of the file.
int leptonicaRead(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  l_int32 format = IFF_UNKNOWN;
  findFileFormat(name.constData(), &format);
  if (!L_FORMAT_IS_TIFF(format)) {
    PIX* pix = pixRead(name.constData());
    const bool read = pix != nullptr;
    pixDestroy(&pix);
    return read ? 1 : 0;
  }
  PIXA* pages = pixaReadMultipageTiff(name.constData());
  if (pages == nullptr) return 0;
  const int n = pixaGetCount(pages);
  pixaDestroy(&pages);
  return n;
}

void costlyHeaders() {
  std::printf("5. Files whose headers cost more than their pictures, read from a file\n");
  std::printf("%-66s %10s %12s %8s\n", "", "ours ms", "Leptonica ms", "ratio");
  QTemporaryDir dir;
  const auto tiffPages = [](int n) {
    return testclaims::tiffOf(std::vector<testclaims::TiffPage>(size_t(n), {8, 8, 1, 64}));
  };
  const int few = bench::size(500, 50), many = bench::size(5000, 200);
  struct Case {
    std::string name;
    QByteArray bytes;
    int pages;
  };
  // The tests' hostile files whose headers cost more than their pictures.
  std::vector<Case> cases;
  for (const testclaims::HostileClaim& c : testclaims::hostileClaims()) {
    if (c.costlyHeader && c.fromFile == imaging::kImgOk) cases.push_back({c.name, c.bytes, 1});
  }
  cases.push_back({"TIFF of " + std::to_string(few) + " pages of 8 x 8", tiffPages(few), few});
  cases.push_back({"TIFF of " + std::to_string(many) + " pages of 8 x 8", tiffPages(many), many});
  double perPage[2] = {0, 0};
  for (const auto& c : cases) {
    const QString path = dir.filePath(QStringLiteral("costly"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(c.bytes) != c.bytes.size()) return;
    file.close();
    int ours = 0, theirs = 0;
    const double oursMs = medianMs(bench::size(3, 1), [&] { ours = importRead(path); });
    const double theirMs = medianMs(bench::size(3, 1), [&] { theirs = leptonicaRead(path); });
    bench::agree(ours == c.pages && theirs == c.pages,
                 c.name + ": " + std::to_string(ours) + " and " + std::to_string(theirs) +
                     " pages read of " + std::to_string(c.pages));
    std::printf("%-66s %10.1f %12.1f %8.2f\n", c.name.c_str(), oursMs, theirMs, oursMs / theirMs);
    if (c.pages == few) perPage[0] = oursMs / few;
    if (c.pages == many) perPage[1] = oursMs / many;
  }
  std::printf("%-66s %10.3f\n", "time per page, many pages against few", perPage[1] / perPage[0]);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QImage colour = a4Page();
  const imaging::ImageBuffer page = imaging::ImageBuffer::fromQImage(colour);
  jpegGenerations(page);
  tiffAppends(page);
  decodePeaks(colour);
  repeatedScans();
  costlyHeaders();
  return 0;
}
