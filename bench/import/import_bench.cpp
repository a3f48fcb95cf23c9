// Prints milliseconds per file for importing single-page files into a fresh
// archive through the scan dialog's import (name "Bench", so every file is
// numbered), against writing the same bytes as one Folders row and one
// Pictures row per file through the database layer, with the ratio, and the
// resident memory after the import against before it.
//
//   import_bench [--count N] [--keep DIR] [FILE ...]
// Without files: N (default 1000) black-and-white G4 TIFF pages, A4 at
// 300 dpi, then N 8-bit JPEG pages. Files named on the command line are
// imported once, in that order, instead. --keep DIR leaves the archives.
// --linear N (e.g. 10000) then imports N G4 files a thousand at a time into
// one folder and prints the last thousand's time per file against the
// first thousand's.
//
// Then another program beside an import: a writer with a connection of its
// own changes a tiny row again and again while a 35-megapixel JPEG and a
// 250 MB stored file are imported (in a smoke run 2 megapixels and 8 MB).
// Printed: the longest time one of its writes waited, against the import's
// own time, and their ratio.

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "bench/bench_smoke.h"
#include "bench/capture_dialog.h"
#include "capture/dlg_new_pic.h"
#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "database/dao_session.h"
#include "database/main_store.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/imaging_control.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double residentMb() {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
  return 0;
}

QString connect() { return archive::connectString(archive::PasswordRole::Version5); }

// An A4 page at 300 dpi with lines of text, written once and copied.
QStringList makeFiles(const QString& folder, bool jpeg, int count) {
  QImage page(2480, 3508, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter p(&page);
  QFont font("Sans");
  font.setPixelSize(40);
  p.setFont(font);
  for (int y = 300; y < 3200; y += 60) {
    p.drawText(200, y, "The quick brown fox jumps over the lazy dog, line " + QString::number(y));
  }
  p.end();
  imaging::ImageHolder holder;
  holder.setImage(imaging::ImageBuffer::fromQImage(
      page.convertToFormat(jpeg ? QImage::Format_Grayscale8 : QImage::Format_Mono)));
  QDir().mkpath(folder);
  const QString first = folder + (jpeg ? "/page0.jpg" : "/page0.tif");
  const int rc = jpeg ? holder.ImgSave(first, imaging::kFormatJpegFile, 8, 75, 0)
                      : holder.ImgSave(first, imaging::kFormatTiffG4File, 1, 0, 0);
  if (rc != 0) std::printf("cannot write %s (%d)\n", qPrintable(first), rc);
  QStringList files{first};
  for (int i = 1; i < count; ++i) {
    const QString name = folder + QString(jpeg ? "/page%1.jpg" : "/page%1.tif").arg(i);
    QFile::copy(first, name);
    files << name;
  }
  return files;
}

QString freshArchive(const QString& folder) {
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  const QString main = folder + "/Scan.dat";
  archive::writeTemplate(archive::Template::Folders, main);
  return main;
}

// The import as the import command runs it, after its dialogs.
double viaImport(const QStringList& files, const QString& folder, double& before, double& after,
                 int& stored) {
  const QString main = freshArchive(folder);
  if (DAOImpl::DBOpen(main, false, false, connect()) != 0) return 0;
  bench::CaptureDialog window;
  dlgNewPic& dialog = window.dialog;
  dialog.SetDocumentInfo("Bench", {}, "", "", "");
  before = residentMb();
  const auto start = Clock::now();
  dialog.ImportFiles(files);
  const double took = ms(start);
  after = residentMb();
  dao::Recordset rs = g_dbMain.openRecordset("SELECT COUNT(*) AS N FROM FOLDERS");
  stored = rs.value("N").toInt();
  DAOImpl::DBClosePicbase();
  DAOImpl::DBClose();
  return took;
}

// The same bytes as rows, by hand.
double viaRows(const QStringList& files, const QString& folder) {
  const QString main = freshArchive(folder);
  const QString sub = folder + "/Scan0001.dat";
  archive::writeTemplate(archive::Template::Pictures, sub);
  const auto start = Clock::now();
  dao::Database m = dao::Database::open(main, false, false, connect());
  dao::Database s = dao::Database::open(sub, false, false, connect());
  int i = 0;
  for (const QString& path : files) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = f.readAll();
    dao::Recordset rs = m.openRecordset("SELECT * FROM FOLDERS WHERE ID = NULL");
    rs.addNew();
    const qint32 id = rs.value("ID").toInt();
    rs.setValue("NAME", QString("Bench %1").arg(++i, 3, 10, QChar('0')));
    rs.setValue("ISFOLDER", false);
    rs.setValue("PAGE", 1);
    rs.setValue("DATABASEID", 1);
    rs.setValue("NOTES", path + "\r\n\r\n");
    rs.update();
    dao::Recordset pr = s.openRecordset("SELECT * FROM PICTURES WHERE ID = NULL");
    pr.addNew();
    pr.setValue("ID", id);
    pr.setValue("PICTURE", bytes);
    pr.update();
  }
  return ms(start);
}

void run(const char* label, const QStringList& files, const QString& base, const char* goal = nullptr) {
  double before = 0, after = 0;
  int stored = 0;
  const double imported = viaImport(files, base + "/import", before, after, stored);
  const double rows = viaRows(files, base + "/rows");
  const double n = std::max<qsizetype>(files.size(), 1);
  std::printf("%-22s %10.2f ms %10.2f ms %8.2fx %8.1f MB %8.1f MB  (%d rows)\n", label,
              imported / n, rows / n, (imported / n) / (rows / n), before, after, stored);
  if (goal) bench::goal(goal, imported / n, rows / n, "ms/file", 1.5);
  // Both sides filed every file as one row.
  bench::agree(stored == files.size(), std::string(label) + ": the import filed " + std::to_string(stored) +
                                           " rows for " + std::to_string(files.size()) + " files");
}

// A long import's growth: the time per file of the last thousand of
// `total` G4 files against the first thousand's, imported as one import
// each into the same folder (the folder holding total - 1000 documents
// before the last thousand).
void linear(int total, const QString& base) {
  const QStringList files = makeFiles(base + "/files/linear", false, total);
  const QString main = freshArchive(base + "/linear");
  if (DAOImpl::DBOpen(main, false, false, connect()) != 0) return;
  bench::CaptureDialog window;
  dlgNewPic& dialog = window.dialog;
  dialog.SetDocumentInfo("Bench", {}, "", "", "");
  double first = 0, last = 0;
  for (int from = 0; from < total; from += 1000) {
    const QStringList batch = files.mid(from, 1000);
    const auto start = Clock::now();
    dialog.ImportFiles(batch);
    const double took = ms(start) / double(batch.size());
    if (from == 0) first = took;
    last = took;
  }
  DAOImpl::DBClosePicbase();
  DAOImpl::DBClose();
  std::printf("\n%d G4 files in thousands: first %.2f ms/file, last %.2f ms/file, ratio %.2fx\n",
              total, first, last, last / first);
}

// A colour photograph of width x height pixels as a JPEG file.
QString photo(const QString& folder, int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < width; ++x) line[x] = qRgb(x / 28 % 256, y / 20 % 256, (x + y) / 48 % 256);
  }
  imaging::ImageHolder holder;
  holder.setImage(imaging::ImageBuffer::fromQImage(picture));
  QDir().mkpath(folder);
  const QString path = folder + "/photo.jpg";
  if (holder.ImgSave(path, imaging::kFormatJpegFile, 24, 75, 0) != 0)
    std::printf("cannot write %s\n", qPrintable(path));
  return path;
}

// A stored file of `bytes`: a header, then a hole (read as zeros).
QString storedFile(const QString& folder, qint64 bytes) {
  QDir().mkpath(folder);
  QFile f(folder + "/document.pdf");
  if (f.open(QIODevice::WriteOnly)) {
    f.write("%PDF-1.4 a large document\n");
    f.resize(bytes);
  }
  return f.fileName();
}

// Another program's writes beside one import of `files`: its longest wait
// and the import's time, in ms. Its own connection, with a wait long
// enough never to give up, changes one row of its own after another.
struct Beside {
  double longestWaitMs = 0;
  double importMs = 0;
  int writes = 0;
  int failed = 0;
  int stored = 0;
};

Beside besideAnImport(const QStringList& files, const QString& folder) {
  Beside out;
  const QString main = freshArchive(folder);
  if (DAOImpl::DBOpen(main, false, false, connect()) != 0) return out;
  qint32 own = 0;
  {
    dao::Recordset rs = g_dbMain.openRecordset("SELECT * FROM FOLDERS WHERE ID = NULL");
    rs.addNew();
    own = rs.value("ID").toInt();
    rs.setValue("NAME", "The other program's");
    rs.setValue("ISFOLDER", false);
    rs.update();
  }
  bench::CaptureDialog window;
  dlgNewPic& dialog = window.dialog;
  dialog.SetDocumentInfo("", {}, "", "", "");

  std::atomic<bool> importing{false}, stop{false};
  std::atomic<long long> longestUs{0};
  std::atomic<int> writes{0}, failed{0};
  std::thread other([&] {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(main).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 600000);
    const QByteArray sql = "UPDATE Folders SET Notes = 'written' WHERE ID = " + QByteArray::number(own);
    while (!stop) {
      const auto start = Clock::now();
      const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
      const long long us =
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
      if (importing) {
        ok ? ++writes : ++failed;
        longestUs = std::max(longestUs.load(), us);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    sqlite3_close(db);
  });
  importing = true;
  const auto start = Clock::now();
  dialog.ImportFiles(files);
  out.importMs = ms(start);
  importing = false;
  stop = true;
  other.join();
  out.longestWaitMs = double(longestUs) / 1000.0;
  out.writes = writes;
  out.failed = failed;
  dao::Recordset rs = g_dbMain.openRecordset("SELECT COUNT(*) AS N FROM FOLDERS WHERE ID <> ?1", {own});
  out.stored = rs.value("N").toInt();
  DAOImpl::DBClosePicbase();
  DAOImpl::DBClose();
  return out;
}

void besideImports(const QString& base) {
  const int width = bench::size(7000, 1750), height = bench::size(5000, 1250);
  const qint64 bytes = qint64(bench::size(250, 8)) << 20;
  const QString jpeg = photo(base + "/files/beside", width, height);
  const QString pdf = storedFile(base + "/files/beside", bytes);
  std::printf("\nanother program writing beside an import (its longest wait / the import's time)\n");
  Beside both;
  for (const auto& [label, files] :
       {std::pair{QString("%1 MP JPEG").arg(width * height / 1000000.0, 0, 'f', 1), QStringList{jpeg}},
        std::pair{QString("%1 MB stored file").arg(bytes >> 20), QStringList{pdf}},
        std::pair{QString("both in one import"), QStringList{jpeg, pdf}}}) {
    const Beside b = besideAnImport(files, base + "/beside");
    std::printf("%-22s import %9.1f ms, the other's longest wait %8.1f ms, ratio %.3f, "
                "%d writes meanwhile\n",
                qPrintable(label), b.importMs, b.longestWaitMs,
                b.importMs > 0 ? b.longestWaitMs / b.importMs : 0.0, b.writes);
    bench::agree(b.stored == files.size() && b.failed == 0,
                 label.toStdString() + ": " + std::to_string(b.stored) + " of " +
                     std::to_string(files.size()) + " files filed, " + std::to_string(b.failed) +
                     " writes of the other program failed");
    both = b;
  }
  bench::goal("another program's longest wait for a write / the import of a 35 MP JPEG and a 250 MB file",
              both.longestWaitMs, both.importMs, "ms", 0.1);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir settings;
  qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
  QApplication app(argc, argv);
  int count = bench::size(1000, 20);
  int linearTotal = 0;
  QString keep;
  QStringList named;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--count") == 0 && i + 1 < argc) {
      count = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--linear") == 0 && i + 1 < argc) {
      linearTotal = std::max(2000, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) {
      keep = QString::fromLocal8Bit(argv[++i]);
    } else {
      named << QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath();
    }
  }
  QTemporaryDir work;
  const QString base = keep.isEmpty() ? work.path() : keep;
  std::printf("import: single-page files into a fresh archive, name \"Bench\"\n");
  std::printf("%-22s %13s %13s %9s %11s %11s\n", "", "import/file", "rows/file", "ratio",
              "RSS before", "RSS after");
  if (!named.isEmpty()) {
    run("named files", named, base + "/named");
  } else {
    const QString tiffs = work.path() + "/files/tiff";
    const QString jpegs = work.path() + "/files/jpeg";
    run(qPrintable(QString("%1 G4 TIFF A4 300dpi").arg(count)), makeFiles(tiffs, false, count),
        base + "/tiff", "import of G4 files / their bytes written as rows");
    run(qPrintable(QString("%1 JPEG 8-bit A4").arg(count)), makeFiles(jpegs, true, count),
        base + "/jpeg", "import of JPEG files / their bytes written as rows");
  }
  if (linearTotal > 0) linear(linearTotal, base);
  besideImports(base);
  if (!keep.isEmpty()) std::printf("archives kept in %s\n", qPrintable(keep));
  return 0;
}
