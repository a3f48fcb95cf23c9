// Prints milliseconds per page for the ten feeder pages of SANE's test
// backend, A4 at 300 dpi, black and white and then grey: read through the
// imaging control's acquisition (worker thread, progress window, page into
// the control, PageDelivered), filed by a numbered multipage scan session
// named "Scan" into a fresh archive (AcquireScans), and by bare SANE calls,
// with the ratios; the anchor adds to the bare read our encode of each page
// alone and plain SQLite writing its bytes, one transaction per database
// (s/anchor: session / anchor). syncs/page: fsync and fdatasync calls of the
// session per page. SANE is pointed at the project's own configuration; the
// user's chosen scanner is not touched (settings go to a temporary folder).
//
//   scan_bench [--keep DIR]   DIR keeps the archives (DIR/bw, DIR/grey)

#include <sane/sane.h>
#include <sqlite3.h>
#include <sane/saneopts.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <cstring>
#include <vector>

#include "bench/scan/sync_counter.h"
#include "capture/dlg_new_pic.h"
#include "platform/imaging/image_buffer.h"
#include "platform/imaging/image_codec.h"
#include "capture/main_capture.h"
#include "capture/paper_format.h"
#include "capture/scanner_options.h"
#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "database/dao_session.h"
#include "database/main_store.h"
#include "platform/imaging/imaging_control.h"
#include "bench/bench_smoke.h"
#include "bench/capture_dialog.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

void setOption(SANE_Handle h, const char* name, const void* value) {
  SANE_Int count = 0;
  sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr);
  for (int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* o = sane_get_option_descriptor(h, i);
    if (o && o->name && std::strcmp(o->name, name) == 0) {
      sane_control_option(h, i, SANE_ACTION_SET_VALUE, const_cast<void*>(value), nullptr);
      return;
    }
  }
}

// Bare SANE: open, set the same options, read every feeder page; `kept`,
// when given, receives the pages.
double bareSane(int depth, int& pages, std::vector<QImage>* kept = nullptr) {
  const auto start = Clock::now();
  SANE_Int version = 0;
  sane_init(&version, nullptr);
  SANE_Handle h = nullptr;
  sane_open("test:0", &h);
  char source[] = "Automatic Document Feeder";
  char mode[] = "Gray";
  setOption(h, SANE_NAME_SCAN_SOURCE, source);
  setOption(h, SANE_NAME_SCAN_MODE, mode);
  SANE_Word d = depth;
  setOption(h, SANE_NAME_BIT_DEPTH, &d);
  SANE_Word res = SANE_FIX(300);
  setOption(h, SANE_NAME_SCAN_RESOLUTION, &res);
  SANE_Word zero = 0, w = SANE_FIX(208.0), hgt = SANE_FIX(296.5);
  setOption(h, SANE_NAME_SCAN_TL_X, &zero);
  setOption(h, SANE_NAME_SCAN_TL_Y, &zero);
  setOption(h, SANE_NAME_SCAN_BR_X, &w);
  setOption(h, SANE_NAME_SCAN_BR_Y, &hgt);
  std::vector<SANE_Byte> chunk(64 * 1024);
  pages = 0;
  while (sane_start(h) == SANE_STATUS_GOOD) {
    SANE_Parameters p{};
    sane_get_parameters(h, &p);
    std::vector<SANE_Byte> page;
    page.reserve(size_t(p.bytes_per_line) * size_t(std::max(p.lines, 1)));
    SANE_Int got = 0;
    SANE_Status st;
    while ((st = sane_read(h, chunk.data(), SANE_Int(chunk.size()), &got)) == SANE_STATUS_GOOD) {
      page.insert(page.end(), chunk.begin(), chunk.begin() + got);
    }
    ++pages;
    if (kept && p.lines > 0) {
      QImage image(p.pixels_per_line, p.lines,
                   depth == 1 ? QImage::Format_Mono : QImage::Format_Grayscale8);
      if (depth == 1) image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});  // 1 is black
      for (int y = 0; y < p.lines && size_t(y + 1) * size_t(p.bytes_per_line) <= page.size(); ++y)
        std::memcpy(image.scanLine(y), page.data() + size_t(y) * size_t(p.bytes_per_line),
                    size_t(std::min<qsizetype>(p.bytes_per_line, image.bytesPerLine())));
      kept->push_back(image);
    }
  }
  sane_cancel(h);
  sane_close(h);
  sane_exit();
  return ms(start);
}

double control(int colourIndex, int& pages) {
  imaging::ImagingControl lMain;
  lMain.setImgRaiseErrors(false);
  capture::applyScannerChoice(
      lMain, {false, true, false, 2, colourIndex, capture::builtInPaperFormats()[0]});
  pages = 0;
  QObject::connect(&lMain, &imaging::ImagingControl::PageDelivered, [&pages] { ++pages; });
  const auto start = Clock::now();
  const int rc = lMain.ImgTwainAcquire();
  const double took = ms(start);
  if (rc != 0) std::printf("  acquisition answered %d\n", rc);
  return took;
}

// A numbered multipage session "Scan" of the feeder's pages into a fresh
// archive in `folder`, through the scan session as the scan command runs it.
double session(int colourIndex, const QString& folder, int& pages, long& syncs) {
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  const QString main = folder + "/Scan.dat";
  archive::writeTemplate(archive::Template::Folders, main);
  if (DAOImpl::DBOpen(main, false, false,
                      archive::connectString(archive::PasswordRole::Version5)) != 0) {
    std::printf("  cannot open %s\n", qPrintable(main));
    return 0;
  }
  bench::CaptureDialog window;
  dlgNewPic& dialog = window.dialog;
  capture::MainCapture capture(dialog, window.hooks);
  dialog.SetDocumentInfo("Scan", {}, "", "", "");
  dialog.SetScannerOptions(false, true, true, false, false, 2, colourIndex, 0);
  pages = 0;
  QObject::connect(&window.lMain, &imaging::ImagingControl::PageDelivered, [&pages] { ++pages; });
  capture.m_nPageNumber = 0;
  const long syncsBefore = syncCalls();
  const auto start = Clock::now();
  capture.AcquireScans(false);
  const double took = ms(start);
  syncs = syncCalls() - syncsBefore;
  if (capture.LastResult() != 0) std::printf("  session answered %d\n", capture.LastResult());
  DAOImpl::DBClosePicbase();
  DAOImpl::DBClose();
  return took;
}

// The rest of the anchor: our encode of each page alone (the store's
// format: G4 for black and white, JPEG for grey) and plain SQLite writing
// the bytes, one transaction per database and page, as rows of a main and
// a picture database in `folder`.
double encodeAndWrite(const std::vector<QImage>& pages, const QString& folder) {
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  sqlite3* main = nullptr;
  sqlite3* pictures = nullptr;
  sqlite3_open(QFile::encodeName(folder + "/main.db").constData(), &main);
  sqlite3_open(QFile::encodeName(folder + "/pictures.db").constData(), &pictures);
  sqlite3_exec(main,
               "CREATE TABLE FOLDERS (ID INTEGER PRIMARY KEY, PARENTID INTEGER, NAME TEXT, "
               "PAGE INTEGER, DATABASEID INTEGER, NOTES TEXT)",
               nullptr, nullptr, nullptr);
  sqlite3_exec(pictures, "CREATE TABLE PICTURES (ID INTEGER PRIMARY KEY, PICTURE BLOB)", nullptr,
               nullptr, nullptr);
  const auto start = Clock::now();
  int id = 0;
  for (const QImage& page : pages) {
    const imaging::ImageBuffer buffer = imaging::ImageBuffer::fromQImage(page);
    QByteArray bytes;
    const bool bw = page.format() == QImage::Format_Mono;
    imaging::saveMemory(buffer, bw ? imaging::kFormatTiffG4Store : imaging::kFormatJpegStore,
                        bw ? 1 : 8, -2, bytes);
    ++id;
    sqlite3_stmt* st = nullptr;
    sqlite3_exec(main, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(main,
                       "INSERT INTO FOLDERS (ID, PARENTID, NAME, PAGE, DATABASEID, NOTES) "
                       "VALUES (?1, 0, 'Scan', ?1, 1, '')",
                       -1, &st, nullptr);
    sqlite3_bind_int(st, 1, id);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_exec(main, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(pictures, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(pictures, "INSERT INTO PICTURES (ID, PICTURE) VALUES (?1, ?2)", -1, &st,
                       nullptr);
    sqlite3_bind_int(st, 1, id);
    sqlite3_bind_blob(st, 2, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_exec(pictures, "COMMIT", nullptr, nullptr, nullptr);
  }
  const double took = ms(start);
  sqlite3_close(main);
  sqlite3_close(pictures);
  return took;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("SANE_CONFIG_DIR", SORTAVO_SANE_TEST_DIR);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir settings;
  qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
  QApplication app(argc, argv);
  QString keep;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--keep") == 0) keep = QString::fromLocal8Bit(argv[i + 1]);
  }
  QTemporaryDir archives;

  std::printf("scan: 10 feeder pages of SANE's test backend, A4 at 300 dpi (median of 5 runs)\n");
  std::printf("%-16s %12s %12s %12s %12s %8s %8s %8s %11s\n", "", "session/page",
              "control/page", "SANE/page", "anchor/page", "session", "control", "s/anchor",
              "syncs/page");
  struct Kind {
    const char* name;
    int colourIndex;
    int depth;
  } kinds[] = {{"black and white", 0, 1}, {"grey", 1, 8}};
  std::string headline = "ratio of the session to the anchor (SANE, encode and plain SQLite) per page:";
  for (const Kind& k : kinds) {
    std::vector<double> viaSession, viaControl, viaSane, viaAnchor;
    int sessionPages = 0, controlPages = 0, sanePages = 0;
    long syncs = 0;
    const QString folder =
        (keep.isEmpty() ? archives.path() : keep) + "/" + (k.colourIndex == 0 ? "bw" : "grey");
    for (int run = 0; run < bench::size(5, 1); ++run) {
      viaSession.push_back(session(k.colourIndex, folder, sessionPages, syncs));
      viaControl.push_back(control(k.colourIndex, controlPages));
      std::vector<QImage> pages;
      const double read = bareSane(k.depth, sanePages, &pages);
      viaSane.push_back(read);
      viaAnchor.push_back(read + encodeAndWrite(pages, folder + "-anchor"));
    }
    const double a = median(viaSession) / std::max(sessionPages, 1);
    const double c = median(viaControl) / std::max(controlPages, 1);
    const double s = median(viaSane) / std::max(sanePages, 1);
    const double r = median(viaAnchor) / std::max(sanePages, 1);
    std::printf(
        "%-16s %9.1f ms %9.1f ms %9.1f ms %9.1f ms %7.2fx %7.2fx %7.2fx %11.1f   (%d / %d / %d "
        "pages)\n",
        k.name, a, c, s, r, a / s, c / s, a / r, double(syncs) / std::max(sessionPages, 1),
        sessionPages, controlPages, sanePages);
    headline += std::string("  ") + k.name + " " + QByteArray::number(a / r, 'f', 2).toStdString();
    // Every way scanned the whole feeder.
    bench::agree(sessionPages > 0 && sessionPages == controlPages && sessionPages == sanePages,
                 std::string(k.name) + ": the session, the control and SANE scanned different numbers of pages");
  }
  std::printf("%s\n", headline.c_str());
  if (!keep.isEmpty()) std::printf("archives kept in %s\n", qPrintable(keep));
  return 0;
}
