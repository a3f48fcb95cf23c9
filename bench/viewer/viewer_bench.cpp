// Prints, for an A4 page at 300 dpi stored as 1-bit G4, 8-bit JPEG and 24-bit
// JPEG: the time from showing the document to the end of lMain's first paint,
// fitted and at 100 %, its steps (blob read, decode, layout and paint), and
// Leptonica's direct decode of the same bytes with the ratio. Then the first
// showing of a long document whose page sizes are not stored yet, against
// Leptonica decoding its first page. Then a
// document scrolled page by page down and back with CacheSize 5 and 20: ms
// per step, the most page controls loaded and the peak resident memory.

#include <leptonica/allheaders.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_smoke.h"
#include "platform/imaging/image_buffer.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_control.h"
#include "viewer/main_viewer.h"
#include "viewer/testing/viewer_archive.h"
#include "viewer/viewer_globals.h"

namespace {

// The page size encoded for all the tests here. The checks after decoding and after the first
// showing compare against these same two numbers.
constexpr int kWidth = 2481;
constexpr int kHeight = 3507;

// Reads the clock without stopping it. Nanoseconds keep the fraction that whole milliseconds would
// lose: 1,500,000 ns gives 1.5.
double ms(QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Sorts its own copy, so the caller's order stays. Five values give the third, a single one
// itself, and an even number the upper of the middle two. The list must not be empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Resident memory now, in MB.
double residentMb() {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return 0;
  // A line such as "VmRSS:  204800 kB" loses its six-character label, is trimmed and cut at the
  // space; 204800 / 1024 gives 200 MB.
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
  // Without that line, or without /proc at all, the answer is 0, and the peak in the scrolling
  // table then stays at 0.
  return 0;
}

// Notes that a widget was painted.
class PaintWatch : public QObject {
 public:
  bool painted = false;
  // The filter sees the event before the widget does, so the flag is set when painting is about to
  // begin. The callers look at it only once processEvents has returned, and by then that paint is
  // done. Returning false lets the widget handle the event as usual.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted = true;
    return false;
  }
};

// A window with just what the viewer part needs around it: the pane, the fit-page button and the
// links to the archive and its pictures. It starts with no document shown. Archive and pictures
// are held by reference or pointer, so they must outlive this object.
struct Viewer {
  Viewer(viewertest::ViewerArchive& archive, viewertest::SubDatabasePictures& pictures,
         QSize pane) {
    // The 40 extra pixels hold the button beside the pane, so that it covers none of the page.
    window.resize(pane + QSize(40, 0));
    container = new QWidget(&window);
    container->setGeometry(QRect(QPoint(0, 0), pane));
    fitPage = new QToolButton(&window);
    fitPage->setCheckable(true);
    fitPage->move(pane.width(), 0);
    viewer::MainViewerNeighbours n;
    n.picContainer = container;
    n.pictures = &pictures;
    n.mainDatabase = [&archive]() -> dao::Database* { return &archive.main(); };
    n.fitPageButton = fitPage;
    part = std::make_unique<viewer::MainViewer>(n);
    part->InitViewPort();
    part->InitViewer(nullptr, true);
    window.show();
    QCoreApplication::processEvents();
  }
  // The part works with bare pointers to the container and the button, which the window deletes as
  // its children, so the part has to go first.
  ~Viewer() { part.reset(); }
  QWidget window;
  QWidget* container = nullptr;
  QToolButton* fitPage = nullptr;
  std::unique_ptr<viewer::MainViewer> part;
};

// The median of five full decodes from memory, the yardstick for both the first views and the
// first showing.
double leptonicaDecodeMs(const QByteArray& bytes) {
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    QElapsedTimer t;
    t.start();
    PIX* pix =
        pixReadMem(reinterpret_cast<const l_uint8*>(bytes.constData()), size_t(bytes.size()));
    // The clock is read before the picture is freed, so freeing is not counted.
    times.push_back(ms(t));
    pixDestroy(&pix);
  }
  return median(times);
}

// Leptonica alone showing the page fitted: a JPEG read at the reduction the
// fitted size allows, then one scale to that size.
double leptonicaFittedMs(const QByteArray& bytes, QSize pane) {
  // For 2481 x 3507 in a pane of 1000 x 800 the height decides: 2481 * 800 / 3507 makes the page
  // 565 x 800.
  const QSize fitted = QSize(kWidth, kHeight).scaled(pane, Qt::KeepAspectRatio);
  const int reduction = imaging::reductionToFit(kWidth, kHeight, pane);
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    QElapsedTimer t;
    t.start();
    const auto* data = reinterpret_cast<const l_uint8*>(bytes.constData());
    // FF D8 opens every JPEG stream. Only a JPEG can be read at a reduction; the G4 page is
    // decoded in full and all its shrinking is left to the scale below.
    PIX* pix = bytes.startsWith("\xFF\xD8")
                   ? pixReadMemJpeg(data, size_t(bytes.size()), 0, reduction, nullptr, 0)
                   : pixReadMem(data, size_t(bytes.size()));
    PIX* scaled = pixScaleToSize(pix, fitted.width(), fitted.height());
    times.push_back(ms(t));
    pixDestroy(&scaled);
    pixDestroy(&pix);
  }
  return median(times);
}

// Stores one page of each kind, then shows each in the same viewer, fitted and at 100 %. Blob read
// and decode are timed on their own beforehand, outside the viewer, so that the time to paint can
// be split into steps.
void firstViews(QTemporaryDir& dir) {
  QDir().mkpath(dir.path() + "/first");
  viewertest::ViewerArchive archive(dir.path() + "/first");
  viewertest::SubDatabasePictures pictures(archive.sub());
  struct Case {
    const char* name;
    int bits;
    qint32 id = 0;
    QByteArray bytes;
  };
  std::vector<Case> cases = {
      {"1-bit G4", 1, 0, {}}, {"8-bit JPEG", 8, 0, {}}, {"24-bit JPEG", 24, 0, {}}};
  for (Case& c : cases) {
    // The encoded bytes are kept beside the ID, so that Leptonica decodes just what the archive
    // holds.
    c.bytes = viewertest::encodePage(kWidth, kHeight, c.bits, 300);
    c.id = archive.addPicture(c.bytes);
  }
  Viewer v(archive, pictures, QSize(1000, 800));
  PaintWatch watch;
  // One watch on lMain serves all the cases; its flag is cleared before each showing.
  v.part->lMain->installEventFilter(&watch);

  std::printf("First view of an A4 page at 300 dpi (%d x %d), pane 1000 x 800; median of 5, ms\n\n",
              kWidth, kHeight);
  std::printf("%-12s %-7s %9s %7s %7s %9s %9s %8s %9s %8s\n", "", "view", "to paint", "blob",
              "decode", "rest", "lept.fit", "ratio", "lept.dec", "/ dec");
  std::vector<std::pair<std::string, double>> headline;
  for (const Case& c : cases) {
    // The steps alone.
    std::vector<double> blob, decode;
    for (int i = 0; i < 5; ++i) {
      QElapsedTimer t;
      t.start();
      dao::Recordset rs =
          archive.sub().openRecordset("SELECT Picture FROM Pictures WHERE ID = ?1", {c.id});
      const QByteArray bytes = rs.value("Picture").toByteArray();
      blob.push_back(ms(t));
      imaging::ImageBuffer image;
      // Starts again from zero, so that the decode does not include the blob read.
      t.restart();
      imaging::loadMemory(bytes, 0, image);
      decode.push_back(ms(t));
      if (i == 0)
        bench::agree(image.width() == kWidth && image.height() == kHeight,
                     std::string(c.name) + ": the viewer decoded a page of another size");
    }
    const double direct = leptonicaDecodeMs(c.bytes);
    // Both Leptonica figures are taken once for each page kind and serve the fitted row and the
    // 100 % row alike. At 100 % the ratio to the fitted read therefore compares a larger picture
    // with a smaller one.
    const double fittedAnchor = leptonicaFittedMs(c.bytes, QSize(1000, 800));
    for (bool fitted : {true, false}) {
      v.fitPage->setChecked(fitted);
      v.part->Zoom().cmbZoom->setText("100 %");
      std::vector<double> total;
      for (int i = 0; i < 5; ++i) {
        // The old document is taken down and its pending events are run before the flag is
        // cleared. A paint left over from it would otherwise end the wait below too early.
        v.part->DeInitViewer();
        QCoreApplication::processEvents();
        watch.painted = false;
        // The key is the letters PK and the picture's ID, so ID 12 gives "PK12"; the multipage
        // tests use MK.
        viewer::ViewerItem item{"PK" + QString::number(c.id), c.id};
        QElapsedTimer t;
        t.start();
        v.part->InitViewer(&item, true);
        while (!watch.painted) QCoreApplication::processEvents();
        total.push_back(ms(t));
      }
      const double all = median(total);
      // A remainder of medians from separate runs: 60 ms to paint, 2 ms blob and 25 ms decode
      // leave 33 ms. It can fall below zero if the showing gets by with less than a full-size
      // decode.
      const double rest = all - median(blob) - median(decode);
      std::printf("%-12s %-7s %9.1f %7.1f %7.1f %9.1f %9.1f %8.2f %9.1f %8.2f%s\n", c.name,
                  fitted ? "fitted" : "100 %", all, median(blob), median(decode), rest, fittedAnchor,
                  all / fittedAnchor, direct, all / direct, all > 100 ? "  over 100 ms" : "");
      // The closing summary line takes the fitted views only, since their anchor was scaled to the
      // same size.
      if (fitted) headline.emplace_back(c.name, all / fittedAnchor);
    }
  }
  std::printf("\nratio of the fitted first view to Leptonica's reduced decode + scale:");
  for (const auto& [name, ratio] : headline) std::printf("  %s %.2f", name.c_str(), ratio);
  std::printf("\n");
  std::printf(
      "\n(to paint: showing the item to the end of the first paint; rest: layout, "
      "conversion and scaling for the screen, and the paint; lept.fit: Leptonica's reduced "
      "read of a JPEG at the fitted size's reduction plus one scale to the fitted size, "
      "ratio: to paint / lept.fit; lept.dec: Leptonica's full-size decode of the same bytes, "
      "/ dec: to paint / lept.dec; decode: the full-size decode)\n\n");
}

// The first showing of a multipage document whose page sizes are not stored
// yet (as an import leaves it), fitted, from the call to the end of page 1's
// first paint, against Leptonica decoding the document's first page alone.
void firstShowing(QTemporaryDir& dir) {
  // Shows the same document several times, each time from the state in which no page size is
  // stored, and afterwards checks that the sizes were measured and written.
  const int pages = bench::size(40, 4);
  const int runs = bench::size(5, 1);
  std::printf("First showing of a %d-page document of A4 pages at 300 dpi, sizes not stored, "
              "fitted in 1000 x 800; median of %d, ms\n\n",
              pages, runs);
  std::printf("%-12s %10s %10s %8s %8s\n", "", "showing", "page 1", "ratio", "decoded");
  for (const auto& [name, bits] : {std::pair{"1-bit G4", 1}, std::pair{"24-bit JPEG", 24}}) {
    const QString folder = dir.path() + QStringLiteral("/showing%1").arg(bits);
    QDir().mkpath(folder);
    viewertest::ViewerArchive archive(folder);
    viewertest::SubDatabasePictures pictures(archive.sub());
    // All pages share the same bytes, so each costs the same to decode and the anchor's single
    // page stands for any of them.
    const QByteArray page = viewertest::encodePage(kWidth, kHeight, bits, 300);
    const std::vector<qint32> ids =
        archive.addMultipage(std::vector<QByteArray>(size_t(pages), page), false);
    Viewer v(archive, pictures, QSize(1000, 800));
    v.fitPage->setChecked(true);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
      // A showing stores the sizes it reads, so they are set back to 0 before each run; without
      // this only the first would measure them. The first page is found by its ID, the others by
      // the mark that names it: for ID 7 that is "MC7".
      archive.main().execute(
          "UPDATE Folders SET Width = 0, Height = 0 WHERE ID = ?1 OR Template1 = ?2",
          {ids[0], QStringLiteral("MC%1").arg(ids[0])});
      v.part->DeInitViewer();
      QCoreApplication::processEvents();
      // No event loop is running here, and processEvents alone leaves objects marked with
      // deleteLater alive. This deletes them before the clock starts.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      pictures.reset();
      PaintWatch watch;
      // Each run has its own watch on page 1's control, taken off again before the watch goes out
      // of scope.
      v.part->lPage[0]->installEventFilter(&watch);
      viewer::ViewerItem item{"MK" + QString::number(ids[0]), ids[0]};
      QElapsedTimer t;
      t.start();
      v.part->InitViewer(&item, true);
      while (!watch.painted) QCoreApplication::processEvents();
      times.push_back(ms(t));
      v.part->lPage[0]->removeEventFilter(&watch);
    }
    bench::agree(v.part->g_nPageCount == pages && v.part->g_nDocWidth == kWidth &&
                     v.part->g_nDocHeight == kHeight,
                 std::string(name) + ": the showing measured other page sizes");
    // The archive was made for this page kind alone, so the count over the whole table must equal
    // the number of pages.
    dao::Recordset stored = archive.main().openRecordset(
        "SELECT count(*) AS n FROM Folders WHERE Width = ?1 AND Height = ?2", {kWidth, kHeight});
    bench::agree(stored.value("n").toInt() == pages,
                 std::string(name) + ": the showing did not store every page size");
    const double showing = median(times);
    const double anchor = leptonicaDecodeMs(page);
    std::printf("%-12s %10.1f %10.1f %8.2f %8d\n", name, showing, anchor, showing / anchor,
                pictures.loads());
    // The goal is set on the colour pages, whose decode is what a showing
    // that decoded every page multiplied; a G4 page decodes in a few ms, so
    // its ratio mostly tells the showing's fixed cost (layout, paint, write).
    if (bits == 24)
      bench::goal(std::string("first showing of ") + std::to_string(pages) + " " + name +
                      " pages / decoding page 1",
                  showing, anchor, "ms", 2);
  }
  std::printf(
      "\n(showing: the call to the end of page 1's first paint, sizes read and stored; "
      "page 1: Leptonica's full decode of one page; ratio: showing / page 1; decoded: "
      "pictures the showing decoded)\n\n");
}

// What one scroll through a document gives. The peak is the growth over the memory in use once the
// document was open, not the whole process.
struct ScrollResult {
  double msPerStep = 0;
  int mostControls = 0;
  double peakMb = 0;
};

// Builds a new document whose page sizes are already stored, shows it fitted, then walks to the
// last page and back while noting the highest values seen.
ScrollResult scroll(QTemporaryDir& dir, int pages, int cacheSize) {
  const QString folder = dir.path() + QStringLiteral("/scroll%1_%2").arg(pages).arg(cacheSize);
  QDir().mkpath(folder);
  viewertest::ViewerArchive archive(folder);
  viewertest::SubDatabasePictures pictures(archive.sub());
  const QByteArray page = viewertest::encodePage(kWidth, kHeight, 1, 300);
  const std::vector<qint32> ids =
      archive.addMultipage(std::vector<QByteArray>(size_t(pages), page), true,
                           std::vector<std::pair<int, int>>(size_t(pages), {kWidth, kHeight}));
  // Set before the viewer is built, so that it works with this cache size from the start. The
  // setting is not put back afterwards.
  viewer::SetCacheSetting(cacheSize);
  Viewer v(archive, pictures, QSize(1000, 800));
  v.fitPage->setChecked(true);
  viewer::ViewerItem item{"MK" + QString::number(ids[0]), ids[0]};
  v.part->InitViewer(&item, true);
  QCoreApplication::processEvents();
  // Taken after the document is shown, so that opening it does not count towards the peak.
  const double base = residentMb();
  ScrollResult r;
  QElapsedTimer t;
  t.start();
  int steps = 0;
  // Paints the new page and carries out pending deletions before measuring, so that controls
  // already given up do not add to the memory figure. A reading below the base leaves the peak
  // unchanged.
  auto step = [&](int p) {
    v.part->JumpToPage(p);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    r.mostControls = std::max(r.mostControls, v.part->LoadedPageControls());
    r.peakMb = std::max(r.peakMb, residentMb() - base);
    ++steps;
  };
  // Page 1 is already on show, so the way down starts at 2, and the way back at the last page but
  // one. With 50 pages that makes 49 + 49 = 98 steps.
  for (int p = 2; p <= pages; ++p) step(p);
  for (int p = pages - 1; p >= 1; --p) step(p);
  // The time for reading the memory figure is part of each step.
  r.msPerStep = ms(t) / steps;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  // Only a default: a platform chosen by the caller is kept, so the bench can also run on a real
  // screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Keeps Leptonica's own messages out of the printed tables.
  setMsgSeverity(L_SEVERITY_NONE);
  QTemporaryDir dir;
  firstViews(dir);
  firstShowing(dir);

  std::printf("Scrolling page by page down and back, 1-bit A4 pages fitted in 1000 x 800\n\n");
  std::printf("%6s %6s %10s %14s %14s\n", "pages", "cache", "ms/step", "most controls",
              "peak MB (+)");
  // The full run gives four rows, two cache sizes by two lengths; the smoke run gives one, with 8
  // pages and a cache of 5.
  const std::vector<int> caches = bench::smoke() ? std::vector<int>{5} : std::vector<int>{5, 20};
  const std::vector<int> lengths = bench::smoke() ? std::vector<int>{8} : std::vector<int>{50, 100};
  for (int cache : caches) {
    for (int pages : lengths) {
      // Each pair of length and cache size has its own folder and archive inside scroll, so the
      // rows share no stored data. They do share this process, which is why memory is given as
      // growth.
      const ScrollResult r = scroll(dir, pages, cache);
      std::printf("%6d %6d %10.1f %14d %14.1f\n", pages, cache, r.msPerStep, r.mostControls,
                  r.peakMb);
    }
  }
  std::printf(
      "\n(most controls: page controls holding an image at once, bounded by the pages "
      "in view + the cache + page 1; peak MB: resident memory above the opened "
      "document's)\n");
  return 0;
}
