// 1. DBPicSave2 + DBLoadPicture of a 300-dpi A4 page (1 bit, grey, colour)
//    against the control's own encode and decode plus the database layer's
//    plain appendChunk/getChunk of the same bytes. Ratio store / by hand;
//    each figure the best of five rounds.
// 2. AssignSubDatabase with 1, 100 and 1000 listed sub databases that are
//    full (sparse files of 640 MB) or missing: time per assignment and the
//    ratio against the list of one.

#include <array>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "bench/bench_smoke.h"
#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "database/dao_session.h"
#include "database/main_store.h"
#include "database/picture_load.h"
#include "database/sub_database.h"
#include "foundations/program_state/database_globals.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_control.h"

namespace {

// Runs the body once and gives its wall time. The steady clock never steps back, so a change of
// the system time cannot spoil a figure.
double seconds(const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Keeps the shortest of the rounds, since other work on the machine only ever adds time. The body
// really runs that many times, so it must bear repeating: what one round writes is there for the
// next. With no rounds the result would be the starting 1e9.
double best(int rounds, const std::function<void()>& body) {
  double t = 1e9;
  for (int i = 0; i < rounds; ++i) t = std::min(t, seconds(body));
  return t;
}

QString v5() { return archive::connectString(archive::PasswordRole::Version5); }

qint32 addDocument(qint32 databaseId) {
  // A comparison with NULL is never true in SQL, so this opens an empty recordset that serves only
  // to add a row.
  dao::Recordset rs = g_dbMain.openRecordset("SELECT * FROM FOLDERS WHERE ID = NULL");
  rs.addNew();
  rs.setValue("NAME", "Page");
  rs.setValue("DATABASEID", databaseId);
  // The ID is read between addNew and update, so it must already be set while the new row is still
  // being edited.
  const qint32 id = rs.value("ID").toInt();
  rs.update();
  return id;
}

// An A4 page at 300 dpi with text and lines, at the given depth.
imaging::ImageBuffer a4Page(int bits) {
  // 210 x 297 mm at 300 dots per inch: 210 / 25.4 * 300 is about 2480, 297 / 25.4 * 300 about
  // 3508.
  QImage img(2480, 3508, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  QFont font("Sans");
  font.setPixelSize(40);
  p.setFont(font);
  for (int y = 200; y < 3300; y += 60) {
    // In colour the red part changes from line to line: y = 200 gives 1400 % 255 = 125, y = 260
    // gives 1820 % 255 = 35. The other depths are drawn in black.
    p.setPen(bits == 24 ? QColor((y * 7) % 255, 40, 120) : QColor(Qt::black));
    p.drawText(150, y,
               QString("Line %1: the quick brown fox jumps over the lazy dog 0123456789").arg(y));
  }
  p.fillRect(1500, 2800, 600, 400, QColor(90, 160, 200));
  // The painter has to let go of the image before it is converted or shared below.
  p.end();
  // One bit cuts each pixel at a threshold instead of scattering dots, so the letters stay solid
  // for G4. At 24 bits the drawn image is taken as it is.
  QImage converted = bits == 1   ? img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)
                     : bits == 8 ? img.convertToFormat(QImage::Format_Grayscale8)
                                 : img;
  // QImage counts dots per metre: 300 / 0.0254 is about 11811.
  converted.setDotsPerMeterX(11811);
  converted.setDotsPerMeterY(11811);
  return imaging::ImageBuffer::fromQImage(converted);
}

// For each depth one document goes through both ways in turn, first the store, then by hand on the
// same row. The order matters: the by-hand part opens no sub database and adds no row, it works on
// the g_dbSub and the PICTURES row that the store's rounds leave behind.
void pictureBench(const QString& dir) {
  const QString main = dir + "/Bench.dat";
  archive::writeTemplate(archive::Template::Folders, main);
  DAOImpl::DBOpen(main, false, false, v5());
  // The store gets a bare pointer to this control, so the control is declared first and outlives
  // it.
  imaging::ImagingControl lMain;
  database::MainStoreNeighbours n;
  n.lMain = &lMain;
  database::MainStore store(n);
  std::printf("Page image store, 300-dpi A4 page, best of 5 (seconds)\n");
  std::printf("  %-6s %10s %12s %12s %8s\n", "depth", "bytes", "store", "by hand", "ratio");
  struct Depth {
    const char* name;
    int bits;
    int format;
  } depths[] = {{"1 bit", 1, imaging::kFormatTiffG4Store},
                {"grey", 8, imaging::kFormatJpegStore},
                {"colour", 24, imaging::kFormatJpegStore}};
  for (const Depth& d : depths) {
    imaging::ImageHolder page;
    page.setImage(a4Page(d.bits));
    qint32 doc = addDocument(0);
    qint32 databaseId = 0;
    store.AssignSubDatabase(doc, databaseId);
    imaging::ImageHolder back;
    // One round is a save and a load together, so the figure is a round trip, like the one by
    // hand.
    const double viaStore = best(5, [&] {
      store.DBPicSave2(doc, true, &page);
      DAOImpl::DBLoadPicture(doc, back);
    });
    // Kept now, because the by-hand rounds load into the same holder and overwrite its size.
    const std::array<int, 3> viaStoreShape{back.ImgWidth(), back.ImgHeight(), back.ImgBits()};
    QByteArray bytes;
    const double byHand = best(5, [&] {
      QByteArray encoded;
      page.ImgSaveMemory(encoded, d.format, d.bits, -2);
      dao::Recordset rs = g_dbSub.openRecordset("SELECT * FROM PICTURES WHERE ID = ?1", {doc});
      // Needs a current row: the one that DBPicSave2 wrote for this document.
      rs.edit();
      rs.field("PICTURE").appendChunk(encoded);
      rs.update();
      dao::Recordset rd =
          g_dbSub.openRecordset("SELECT PICTURE FROM PICTURES WHERE ID = ?1", {doc});
      dao::Field f = rd.field("PICTURE");
      // Reads the whole field in one piece. The bytes outlive the lambda, so the size printed is
      // that of the last round.
      bytes = f.getChunk(0, f.fieldSize());
      back.ImgLoadMemory(bytes, 0, 0, -1, bytes.size());
    });
    // A store time of 0.30 s against 0.20 s by hand prints a ratio of 1.50.
    std::printf("  %-6s %10lld %12.4f %12.4f %8.2f\n", d.name, (long long)bytes.size(), viaStore,
                byHand, viaStore / byHand);
    // Both read back the page as it went in.
    bench::agree(viaStoreShape == std::array<int, 3>{back.ImgWidth(), back.ImgHeight(), back.ImgBits()} &&
                     back.ImgWidth() == page.ImgWidth() && back.ImgHeight() == page.ImgHeight(),
                 std::string(d.name) + ": the store and the hand-made row read back different pages");
  }
  DAOImpl::DBClosePicbase();
  DAOImpl::DBClose();
}

// Seconds per assignment with `count` listed sub databases that are full or
// missing.
double assignBench(const QString& dir, int count, bool full) {
  // Each count and state gets a folder of its own, so that no run finds the files or rows of
  // another.
  const QString folder = dir + QString("/assign_%1_%2").arg(count).arg(full);
  QDir().mkpath(dir);
  QDir().mkpath(folder);
  const QString main = folder + "/Bench.dat";
  archive::writeTemplate(archive::Template::Folders, main);
  DAOImpl::DBOpen(main, false, false, v5());
  // One transaction around all the rows, so that listing 1000 files does not cost a commit for
  // each insert.
  g_dbMain.beginTrans();
  for (int id = 1; id <= count; ++id) {
    const QString path = archive::subDatabasePath(main, id);
    // For the missing case only the row is written and nothing is created at its path.
    if (full) {
      archive::writeTemplate(archive::Template::Pictures, path);
      QFile f(path);
      f.open(QIODevice::ReadWrite);
      // 640 * 1024 * 1024 bytes. Only the length grows, no data is written; a thousand such files
      // would otherwise need 625 GB of disk.
      f.resize(671088640);
    }
    g_dbMain.execute("INSERT INTO DATABASES (ID, DATABASE) VALUES (?1, ?2)", {id, path});
    g_dbMain.execute("INSERT INTO FOLDERS (NAME, DATABASEID) VALUES ('used', ?1)", {id});
  }
  g_dbMain.commitTrans();
  imaging::ImagingControl lMain;
  database::MainStoreNeighbours n;
  n.lMain = &lMain;
  database::MainStore store(n);
  // The first assignment makes the sub database with room; the measured
  // ones search past every listed file to reach it.
  qint32 doc = addDocument(0);
  qint32 databaseId = 0;
  store.AssignSubDatabase(doc, databaseId);
  const int kRounds = bench::size(50, 3);
  const double t = seconds([&] {
    for (int i = 0; i < kRounds; ++i) {
      DAOImpl::DBClosePicbase();  // as after loading another document
      // Closing the sub database and adding the document are timed too. That cost is in each row
      // of the table, so the ratios show the growth of the whole step, not of the search alone.
      qint32 next = addDocument(0);
      qint32 id = 0;
      store.AssignSubDatabase(next, id);
    }
  });
  DAOImpl::DBClosePicbase();
  DAOImpl::DBClose();
  return t / kRounds;
}

}  // namespace

// The environment is set before the QApplication is built, because Qt reads the platform at that
// moment. The temporary folder is declared before the application and so is removed after it.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dir;
  // Qt expects a runtime folder that only its owner can enter and complains about others, so one
  // with just the owner's rights is made if the session has none.
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    QDir().mkpath(dir.path() + "/runtime");
    QFile::setPermissions(dir.path() + "/runtime",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path() + "/runtime"));
  }
  QApplication app(argc, argv);
  pictureBench(dir.path());
  std::printf("\nSub database assignment, seconds per assignment\n");
  std::printf("  %-8s %12s %8s %12s %8s\n", "listed", "full", "ratio", "missing", "ratio");
  assignBench(dir.path() + "/warm", 1, true);  // first use of the files and libraries
  double fullOne = 0, missingOne = 0;
  // The list of one has to come first: its two times are the divisors for the later rows, and its
  // own ratios print as 1.00.
  for (const int count : {1, 100, 1000}) {
    const double full = assignBench(dir.path(), count, true);
    const double missing = assignBench(dir.path(), count, false);
    if (count == 1) {
      fullOne = full;
      missingOne = missing;
    }
    std::printf("  %-8d %12.6f %8.2f %12.6f %8.2f\n", count, full, full / fullOne, missing,
                missing / missingOne);
  }
  return 0;
}
