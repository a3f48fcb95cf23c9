// Prints, for (a) N one-page pictures (8 and 24 bits, A4 at 150 dpi) written
// by one ExportDocuments batch as JPEG files and (b) an N-page 1-bit A4
// document at 300 dpi written as one TIFF: ms per page, the ratio to
// Leptonica decoding the same stored bytes and writing the same files and
// to copying the stored bytes (the goal: such pages are written as they
// were stored), and the resident memory before, during and after (it
// should stay flat). The batch and the copy take turns for a few rounds,
// each into a fresh folder, and each side's best round counts: on a busy
// machine one round of either can be slowed by others.
//
//   export_bench [--pages N] [--rounds R] [--keep DIR]
//   export_bench --export ARCHIVE DIR   every top-level row of ARCHIVE with
//                                       the folder hierarchy, into DIR

#include <leptonica/allheaders.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <set>

#include "bench/bench_smoke.h"
#include "database/archive_passwords.h"
#include "database/main_store.h"
#include "database/picture_load.h"
#include "database/sub_tree.h"
#include "foundations/file_operations.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/program_state/program_globals.h"
#include "foundations/registry.h"
#include "output/main_export.h"
#include "platform/dao/recordset.h"
#include "platform/imaging/imaging_control.h"
#include "platform/ui/message_box.h"
#include "viewer/main_viewer.h"
#include "viewer/testing/viewer_archive.h"

namespace {

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Resident memory now and at its peak, in MB.
double statusMb(const char* key) {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024;
  return 0;
}
double residentMb() { return statusMb("VmRSS:"); }

// The folder path of a row's parent, walking Parent (the search dialog's
// FindPath is the program's; this walks the same links).
QString walkPath(dao::Database& db, std::int32_t parent, std::int32_t base) {
  QStringList names;
  std::set<std::int32_t> seen;
  while (parent != 0 && parent != base && seen.insert(parent).second) {
    dao::Recordset rs = db.openRecordset("SELECT NAME, PARENT FROM FOLDERS WHERE ID = ?", {parent});
    if (rs.eof()) break;
    names.prepend(FileOperations::SafeFileName(rs.value("NAME").toString()));
    parent = rs.value("PARENT").toInt();
  }
  return names.isEmpty() ? QString() : "/" + names.join('/');
}

// The picture source of the program: the page's own sub database.
class SessionPictures : public viewer::PictureSource {
 public:
  bool LoadPicture(qint32 id, imaging::ImagingControl& target) override {
    return DAOImpl::DBLoadPicture(id, target);
  }
};

struct Exporter {
  Exporter(dao::Database& db, viewer::PictureSource& pictures, bool multi) : db_(db) {
    window.resize(900, 700);
    container = new QWidget(&window);
    container->setGeometry(0, 0, 800, 600);
    viewer::MainViewerNeighbours n;
    n.picContainer = container;
    n.pictures = &pictures;
    n.mainDatabase = [this]() -> dao::Database* { return &db_; };
    viewerPart = std::make_unique<viewer::MainViewer>(n);
    viewerPart->InitViewPort();
    viewerPart->InitViewer(nullptr, true);
    window.show();
    output::ExportHooks h;
    h.mainWindow = [this]() -> QWidget* { return &window; };
    h.mainDatabase = [this]() -> dao::Database* { return &db_; };
    h.multiExport = [multi] { return multi; };
    h.findPath = [this](std::int32_t parent, bool, std::int32_t base) {
      return walkPath(db_, parent, base);
    };
    part = std::make_unique<output::MainExport>(*viewerPart, std::move(h));
  }
  ~Exporter() {
    part.reset();
    viewerPart.reset();
  }
  dao::Database& db_;
  QWidget window;
  QWidget* container = nullptr;
  std::unique_ptr<viewer::MainViewer> viewerPart;
  std::unique_ptr<output::MainExport> part;
};

QByteArray stored(viewertest::ViewerArchive& archive, qint32 id) {
  dao::Recordset rs =
      archive.sub().openRecordset("SELECT Picture FROM Pictures WHERE ID = ?", {id});
  return rs.eof() ? QByteArray() : rs.value("Picture").toByteArray();
}

PIX* decode(const QByteArray& bytes) {
  return pixReadMem(reinterpret_cast<const l_uint8*>(bytes.constData()), size_t(bytes.size()));
}

// Resident memory sampled while the batch runs (its event loop turns at
// every page).
struct Sampler {
  Sampler() {
    QObject::connect(&timer, &QTimer::timeout, [this] {
      const double now = residentMb();
      low = low == 0 ? now : std::min(low, now);
      high = std::max(high, now);
    });
    timer.start(50);
  }
  QTimer timer;
  double low = 0, high = 0;
};

// The stored bytes of the pages written to files as they are: the least an
// export of them could cost.
double copyStored(viewertest::ViewerArchive& archive, const std::vector<qint32>& ids, const QString& folder) {
  QDir().mkpath(folder);
  QElapsedTimer t;
  t.start();
  for (size_t i = 0; i < ids.size(); ++i) {
    QFile out(QString("%1/page%2.bin").arg(folder).arg(i + 1));
    if (out.open(QIODevice::WriteOnly)) out.write(stored(archive, ids[i]));
  }
  return ms(t);
}

// The files a side wrote into `folder`, and their pages (a TIFF's pages
// counted one by one).
int pagesWritten(const QString& folder) {
  int pages = 0;
  for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) {
    if (f.suffix().startsWith("tif", Qt::CaseInsensitive)) {
      l_int32 n = 0;
      FILE* fp = fopenReadStream(QFile::encodeName(f.filePath()).constData());
      if (fp) {
        tiffGetCount(fp, &n);
        fclose(fp);
      }
      pages += n;
    } else {
      ++pages;
    }
  }
  return pages;
}

void report(const char* what, int pages, double oursMs, double leptMs, double copyMs, double before,
            const Sampler& during, double after) {
  std::printf("%s: %d pages\n", what, pages);
  std::printf("  export batch  %9.1f ms  %7.2f ms/page\n", oursMs, oursMs / pages);
  std::printf("  leptonica     %9.1f ms  %7.2f ms/page\n", leptMs, leptMs / pages);
  std::printf("  stored bytes  %9.1f ms  %7.2f ms/page (copied as they are)\n", copyMs, copyMs / pages);
  std::printf("  ratio         %9.2f (to decode + encode by Leptonica)\n", leptMs > 0 ? oursMs / leptMs : 0.0);
  std::printf("  ratio         %9.2f (to copying the stored bytes)\n", copyMs > 0 ? oursMs / copyMs : 0.0);
  std::printf("  resident MB   before %.0f, while writing %.0f to %.0f, after %.0f\n", before,
              during.low, during.high, after);
}

// The rounds of each side: fresh folders each round; the best of each.
int g_rounds = 3;

struct Best {
  double ms = 0;
  void take(double round) { ms = ms == 0 ? round : std::min(ms, round); }
};

// The export batch of `ids` and the copy of the stored bytes of `pageIds`,
// in turns for the rounds, each into fresh folders below `folder`; memory
// is sampled over the first batch. True when every batch wrote `count`
// pages.
bool takeTurns(Exporter& exporter, const std::vector<DAOImpl::SubTreeItem>& ids,
               viewertest::ViewerArchive& archive, const std::vector<qint32>& pageIds,
               const QString& folder, int count, Sampler& during, Best& ours, Best& copy) {
  bool same = true;
  for (int round = 1; round <= g_rounds; ++round) {
    const QString out = QString("%1/out%2").arg(folder).arg(round);
    QDir().mkpath(out);
    QElapsedTimer t;
    t.start();
    exporter.part->ExportDocuments(ids, out, 0, false);
    ours.take(ms(t));
    if (round == 1) during.timer.stop();
    same = same && pagesWritten(out) == count;
    copy.take(copyStored(archive, pageIds, QString("%1/copy%2").arg(folder).arg(round)));
  }
  return same;
}

void pictures(const QString& root, int count) {
  const QString folder = root + "/pictures";
  QDir().mkpath(folder + "/lept");
  viewertest::ViewerArchive archive(folder);
  viewertest::SubDatabasePictures source(archive.sub());
  const QByteArray grey = viewertest::encodePage(1240, 1754, 8, 150);
  const QByteArray colour = viewertest::encodePage(1240, 1754, 24, 150);
  std::vector<DAOImpl::SubTreeItem> ids(1);
  for (int i = 0; i < count; ++i) {
    const qint32 id = archive.addPicture(i % 2 ? colour : grey);
    archive.main().execute("UPDATE Folders SET Name = ? WHERE ID = ?",
                           {QString("Page %1").arg(i + 1), id});
    ids.push_back({id, false, false});
  }
  Exporter exporter(archive.main(), source, false);
  exporter.part->hooks.storedPicture = [&archive](std::int32_t id, QByteArray& bytes) {
    bytes = stored(archive, id);
    return !bytes.isEmpty();
  };
  std::vector<qint32> pageIds;
  for (size_t i = 1; i < ids.size(); ++i) pageIds.push_back(ids[i].ID);
  const double before = residentMb();
  Sampler during;
  Best ours, copy;
  const bool same = takeTurns(exporter, ids, archive, pageIds, folder, count, during, ours, copy);
  const double after = residentMb();

  QElapsedTimer t;
  t.start();
  for (size_t i = 1; i < ids.size(); ++i) {
    PIX* pix = decode(stored(archive, ids[i].ID));
    const QByteArray path = QFile::encodeName(QString("%1/lept/Page %2.jpg").arg(folder).arg(i));
    pixWriteJpeg(path.constData(), pix, 75, 0);
    pixDestroy(&pix);
  }
  const double lept = ms(t);
  bench::agree(same && pagesWritten(folder + "/lept") == count,
               "the export batch and Leptonica wrote different pages");
  report("(a) one-page pictures as JPEG", count, ours.ms, lept, copy.ms, before, during, after);
  bench::goal("export of stored JPEG pictures", ours.ms, copy.ms, "ms", 1.5);
}

void longDocument(const QString& root, int count) {
  const QString folder = root + "/document";
  QDir().mkpath(folder + "/lept");
  viewertest::ViewerArchive archive(folder);
  viewertest::SubDatabasePictures source(archive.sub());
  const QByteArray page = viewertest::encodePage(2481, 3507, 1, 300);
  const std::vector<qint32> pageIds =
      archive.addMultipage(std::vector<QByteArray>(size_t(count), page), false);
  archive.main().execute("UPDATE Folders SET Name = 'Book' WHERE ID = ?", {pageIds.front()});
  Exporter exporter(archive.main(), source, false);
  exporter.part->hooks.storedPicture = [&archive](std::int32_t id, QByteArray& bytes) {
    bytes = stored(archive, id);
    return !bytes.isEmpty();
  };
  std::vector<DAOImpl::SubTreeItem> ids(1);
  ids.push_back({pageIds.front(), false, false});
  const double before = residentMb();
  Sampler during;
  Best ours, copy;
  const bool same = takeTurns(exporter, ids, archive, pageIds, folder, count, during, ours, copy);
  const double after = residentMb();

  QElapsedTimer t;
  t.start();
  const QByteArray path = QFile::encodeName(folder + "/lept/Book.tif");
  for (size_t i = 0; i < pageIds.size(); ++i) {
    PIX* pix = decode(stored(archive, pageIds[i]));
    pixWriteTiff(path.constData(), pix, IFF_TIFF_G4, i == 0 ? "w" : "a");
    pixDestroy(&pix);
  }
  const double lept = ms(t);
  bench::agree(same && pagesWritten(folder + "/lept") == count,
               "the export batch and Leptonica wrote different pages");
  report("(b) one 1-bit document as TIFF", count, ours.ms, lept, copy.ms, before, during, after);
  bench::goal("export of a stored G4 document", ours.ms, copy.ms, "ms", 1.5);
}

// Every top-level row of an archive, with the folder hierarchy, into a folder.
int exportArchive(const QString& archivePath, const QString& folder) {
  g_dbMain = dao::Database::open(archivePath, false, true,
                                 archive::connectString(archive::PasswordRole::Version5));
  g_sOpenDatabase = archivePath;
  ui::SetUnattendedBoxes([](const QString& text, QMessageBox::StandardButton) {
    std::printf("box: %s\n", text.toLocal8Bit().constData());
    return true;
  });
  SessionPictures source;
  Exporter exporter(g_dbMain, source, true);
  database::MainStoreNeighbours n;
  n.lMain = exporter.viewerPart->lMain;
  database::MainStore store(n);
  exporter.part->hooks.openDocument = [&store](std::int32_t id, QString& file) {
    return store.OpenDocument(id, file);
  };
  exporter.part->hooks.storedPicture = [](std::int32_t id, QByteArray& bytes) {
    return DAOImpl::DBReadPicture(id, bytes);
  };
  // The top-level rows, each folder expanded as the export command does.
  std::vector<DAOImpl::SubTreeItem> ids(1);
  dao::Recordset rs = g_dbMain.openRecordset(
      "SELECT ID, ISFOLDER FROM FOLDERS WHERE PARENT IS NULL AND (TEMPLATE1 IS NULL OR "
      "NOT TEMPLATE1 LIKE 'MC*')");
  for (; !rs.eof(); rs.moveNext()) {
    const std::int32_t id = rs.value("ID").toInt();
    ids.push_back({id, rs.value("ISFOLDER").toInt() != 0, false});
    if (ids.back().IsFolder) DAOImpl::DBGetSubTree(id, ids, false, false, true);
  }
  rs.close();
  QDir().mkpath(folder);
  QElapsedTimer t;
  t.start();
  exporter.part->ExportDocuments(ids, QDir(folder).absolutePath(), 0, false);
  std::printf("%zu rows exported into %s in %.0f ms\n", ids.size() - 1,
              folder.toLocal8Bit().constData(), ms(t));
  // The session's databases close before the program's static objects go.
  g_dbSub = dao::Database();
  g_sOpenSubDatabase.clear();
  g_dbMain = dao::Database();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Settings and temporary files of a scratch folder: the user's own
  // settings are neither read nor changed.
  QTemporaryDir settings;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path() + "/config"));
  qputenv("TMPDIR", QFile::encodeName(settings.path() + "/tmp"));
  QDir().mkpath(settings.path() + "/tmp");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int pages = bench::size(1000, 20);
  g_rounds = bench::size(3, 1);
  QString keep;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == "--pages" && i + 1 < args.size())
      pages = std::max(2, args[++i].toInt());
    else if (args[i] == "--rounds" && i + 1 < args.size())
      g_rounds = std::max(1, args[++i].toInt());
    else if (args[i] == "--keep" && i + 1 < args.size())
      keep = args[++i];
    else if (args[i] == "--export" && i + 2 < args.size())
      return exportArchive(args[i + 1], args[i + 2]);
  }
  // The measured batches write images only.
  Registry::SetDWORD(HKEY_CURRENT_USER, QString::fromLatin1(Registry::kSettingsKey),
                     QStringLiteral("ExportProperties"), 0);
  QTemporaryDir scratch;
  const QString root = keep.isEmpty() ? scratch.path() : QDir(keep).absolutePath();
  QDir().mkpath(root);
  pictures(root, pages);
  longDocument(root, pages);
  return 0;
}
