// The maintenance tool on a large archive through the real CDatabase: the
// open's list and renumbering, then the thorough check, each phase in a
// child process of its own (time and peak memory), against SQLite's own
// integrity check of the same files in the same run (the ratio), and the
// thorough check against reading and decoding every picture once on every
// core (the goal). With
// --reorganise the checked archive is then reorganised, filling each
// destination up to B bytes (by default a quarter of the pages' files, so
// several fill), against SQLite's integrity check and VACUUM of copies of
// the same files made outside the kept folder.
//
// Besides, the main window's open of a small archive with R documents
// that name sub database 0 (removed and listed by the open) against the
// same open of that archive without them (the goal), each timed inside a
// child of its own, the best of three.
//
//   dbmaint_bench [--documents N=100000] [--subdatabases K=10] [--keep DIR]
//                 [--reorganise] [--full-bytes B] [--removed R=2000]
//
// With --keep the archive is made in DIR and left there with its log,
// manifest.txt ("sha256 id path" per non-empty page before the run) and
// planted.txt ("kind id" of the planted faults); after --reorganise, its
// result.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>
#include <cstring>
#include <sqlite3.h>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "database/compact_test_archive.h"
#include "database/sub_database.h"
#include "dbmaint/c_database.h"
#include "dbmaint/frm_main.h"
#include "dbmaint/globals.h"
#include "platform/dao/dutch_collation.h"
#include "platform/imaging/image_codec.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"
#include "bench/bench_smoke.h"

extern char** environ;

namespace {

QString v5() { return archive::password(archive::PasswordRole::Version5); }

QString randomName(QRandomGenerator& random) {
  static const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789   ";
  QString name;
  const int length = 4 + int(random.bounded(20));
  for (int i = 0; i < length; ++i) name += QChar(chars[random.bounded(int(sizeof chars - 1))]);
  return name.trimmed().isEmpty() ? QStringLiteral("x") : name;
}

// The archive: K sub databases numbered 3, 7, 11, ..., N documents spread
// over them, and one of each planted fault.
QString makeArchive(const QString& folder, int documents, int subCount) {
  QRandomGenerator random(7);
  const QString main = folder + "/Bench Archive.dat";
  archive::writeTemplate(archive::Template::Folders, main);
  dao::Database db = dao::Database::open(main, false, false, testarchive::connect());
  std::vector<dao::Database> subs;
  std::vector<int> ids;
  std::vector<QString> paths;
  for (int k = 0; k < subCount; ++k) {
    ids.push_back(4 * k + 3);
    paths.push_back(archive::subDatabasePath(main, ids.back()));
    archive::writeTemplate(archive::Template::Pictures, paths.back());
    db.execute("INSERT INTO Databases (ID, Database) VALUES (?1, ?2)", {ids.back(), paths.back()});
    subs.push_back(dao::Database::open(paths.back(), false, false, testarchive::connect()));
  }
  QFile manifestFile(folder + "/manifest.txt");
  manifestFile.open(QIODevice::WriteOnly);
  QTextStream manifest(&manifestFile);
  db.beginTrans();
  for (auto& s : subs) s.beginTrans();
  const qint32 folderId = [&] {
    db.execute("INSERT INTO Folders (Name, Parent, IsFolder) VALUES ('Folder', 0, 1)");
    return db.openRecordset("SELECT max(ID) FROM Folders").field(0).value().toInt();
  }();
  QByteArray pages[16];
  for (QByteArray& p : pages) p = testarchive::pagePng(40, random);
  for (int i = 0; i < documents; ++i) {
    const int k = int(random.bounded(subCount));
    db.execute("INSERT INTO Folders (Name, Parent, IsFolder, DatabaseID) VALUES (?1, ?2, 0, ?3)",
               {randomName(random), random.bounded(2) ? folderId : 0, ids[k]});
    const qint32 id = db.openRecordset("SELECT last_insert_rowid()").field(0).value().toInt();
    QByteArray page = pages[i % 16];
    page.append(QByteArray::number(i));  // distinct bytes per page
    subs[k].execute("INSERT INTO Pictures (ID, Picture) VALUES (?1, ?2)", {id, page});
    manifest << QCryptographicHash::hash(page, QCryptographicHash::Sha256).toHex() << ' ' << id << ' '
             << paths[k] << '\n';
  }
  QFile plantedFile(folder + "/planted.txt");
  plantedFile.open(QIODevice::WriteOnly);
  QTextStream planted(&plantedFile);
  const qint32 orphanPicture = 900000000;
  subs[0].execute("INSERT INTO Pictures (ID, Picture) VALUES (?1, ?2)", {orphanPicture, pages[0]});
  planted << "orphan-picture " << orphanPicture << '\n';
  db.execute("INSERT INTO Folders (Name, Parent, IsFolder, DatabaseID) VALUES ('empty relink', 0, 0, ?1)", {ids[0]});
  const qint32 relink = db.openRecordset("SELECT last_insert_rowid()").field(0).value().toInt();
  subs[0].execute("INSERT INTO Pictures (ID, Picture) VALUES (?1, X'')", {relink});
  subs[subCount > 1 ? 1 : 0].execute("INSERT OR REPLACE INTO Pictures (ID, Picture) VALUES (?1, ?2)", {relink, pages[1]});
  planted << "empty-relink " << relink << '\n';
  db.execute("INSERT INTO Folders (Name, Parent, IsFolder, DatabaseID) VALUES ('lost parent', 888888888, 0, ?1)", {ids[0]});
  const qint32 lost = db.openRecordset("SELECT last_insert_rowid()").field(0).value().toInt();
  subs[0].execute("INSERT INTO Pictures (ID, Picture) VALUES (?1, ?2)", {lost, pages[2]});
  planted << "lost-parent " << lost << '\n';
  db.execute("INSERT INTO Folders (Name, Parent, IsFolder, DatabaseID, Template1, Page) VALUES ('page', 0, 0, ?1, 'MC777777777', 3)", {ids[0]});
  const qint32 mc = db.openRecordset("SELECT last_insert_rowid()").field(0).value().toInt();
  subs[0].execute("INSERT INTO Pictures (ID, Picture) VALUES (?1, ?2)", {mc, pages[3]});
  planted << "mc-orphan " << mc << '\n';
  db.commitTrans();
  for (auto& s : subs) s.commitTrans();
  return main;
}

// For the open's goal: 200 documents in one sub database and, beside
// them, `removed` documents of sub database 0 in two folders.
QString makeRemovalArchive(const QString& folder, int removed) {
  QRandomGenerator random(11);
  const QString main = folder + "/Removal.dat";
  archive::writeTemplate(archive::Template::Folders, main);
  const QString sub = archive::subDatabasePath(main, 1);
  archive::writeTemplate(archive::Template::Pictures, sub);
  dao::Database db = dao::Database::open(main, false, false, testarchive::connect());
  dao::Database pictures = dao::Database::open(sub, false, false, testarchive::connect());
  db.beginTrans();
  pictures.beginTrans();
  db.execute("INSERT INTO Databases (ID, Database) VALUES (0, ?1), (1, ?2)",
             {archive::subDatabasePath(main, 0), sub});
  const QByteArray page = testarchive::pagePng(40, random);
  for (int i = 0; i < 200; ++i) {
    db.execute("INSERT INTO Folders (Name, Parent, IsFolder, DatabaseID) VALUES (?1, 0, 0, 1)",
               {randomName(random)});
    const qint32 id = db.openRecordset("SELECT last_insert_rowid()").field(0).value().toInt();
    pictures.execute("INSERT INTO Pictures (ID, Picture) VALUES (?1, ?2)", {id, page});
  }
  std::vector<qint32> folders;
  for (const char* name : {"Letters", "Invoices"}) {
    db.execute("INSERT INTO Folders (Name, Parent, IsFolder) VALUES (?1, 0, 1)", {QString::fromLatin1(name)});
    folders.push_back(db.openRecordset("SELECT last_insert_rowid()").field(0).value().toInt());
  }
  for (int i = 0; i < removed; ++i) {
    db.execute("INSERT INTO Folders (Name, Parent, IsFolder, DatabaseID) VALUES (?1, ?2, 0, 0)",
               {randomName(random), folders[std::size_t(i) % folders.size()]});
  }
  db.commitTrans();
  pictures.commitTrans();
  return main;
}

// Where a window phase leaves its figures: seconds and rows listed.
QString figuresOf(const QString& main) { return main + ".figures"; }

int phase(const QString& name, const QString& main) {
  testsupport::MessageBoxAnswerer answerer;
  dbmaint::g_sDatabasePassword = v5();
  dbmaint::g_sLogFileName = main.left(main.lastIndexOf('.')) + ".log";
  if (name == "vacuum") {
    // The copies: each checked and rebuilt by SQLite itself.
    const QString dir = QFileInfo(main).absolutePath();
    for (const QString& f : QDir(dir).entryList({"*.dat", "*.pdb"}, QDir::Files)) {
      const QString path = dir + "/" + f;
      if (testarchive::integrity(path) != "ok") return 1;
      sqlite3* raw = nullptr;
      if (sqlite3_open(QFile::encodeName(path).constData(), &raw) != SQLITE_OK) return 1;
      dao::detail::registerDutchCollation(raw);
      const int rc = sqlite3_exec(raw, "VACUUM", nullptr, nullptr, nullptr);
      sqlite3_close(raw);
      if (rc != SQLITE_OK) return 1;
    }
    return 0;
  }
  if (name == "decode") {
    // Every stored picture read once and decoded once with the imaging
    // library, on every core: the floor of a check that decodes them all.
    std::vector<QByteArray> pictures;
    const QString dir = QFileInfo(main).absolutePath();
    for (const QString& f : QDir(dir).entryList({"*.pdb"}, QDir::Files)) {
      dao::Database sub = dao::Database::open(dir + "/" + f, false, true, testarchive::connect());
      for (dao::Recordset rs = sub.openRecordset("SELECT PICTURE FROM PICTURES"); !rs.eof(); rs.moveNext()) {
        pictures.push_back(rs.value("PICTURE").toByteArray());
      }
    }
    std::atomic<std::size_t> next{0};
    std::atomic<int> decoded{0};
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
      workers.emplace_back([&] {
        for (std::size_t k; (k = next++) < pictures.size();) {
          imaging::ImageBuffer image;
          if (!pictures[k].isEmpty() && imaging::loadMemory(pictures[k], 1, image) == 0) ++decoded;
        }
      });
    }
    for (std::thread& w : workers) w.join();
    return decoded > 0 ? 0 : 1;
  }
  if (name == "window") {
    // The main window's open alone, timed here: the child's own start-up
    // (and the first load of the companion) is no part of it.
    dbmaint::frmMain window;
    QElapsedTimer timer;
    timer.start();
    window.OpenChosen(main);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QFile figures(figuresOf(main));
    if (!figures.open(QIODevice::WriteOnly)) return 1;
    figures.write(QByteArray::number(seconds, 'f', 6) + ' ' +
                  QByteArray::number(window.lvDocuments->topLevelItemCount()));
    return window.m_sDatabaseName == main ? 0 : 1;
  }
  if (name == "integrity") {
    QStringList files = QDir(QFileInfo(main).absolutePath()).entryList({"*.dat", "*.pdb"}, QDir::Files);
    for (const QString& f : files) {
      if (testarchive::integrity(QFileInfo(main).absolutePath() + "/" + f) != "ok") return 1;
    }
    return 0;
  }
  dbmaint::CDatabase db;
  if (!db.OpenDatabase(db.ConnectString(main, v5()), false)) return 1;
  db.m_nVersion = 5;
  if (name == "open") {
    db.FinishRenumbering();
    db.ManagePdbList(nullptr);
    db.UnlinkUnused(false);
    return db.ManagePdbList(nullptr) ? 0 : 2;
  }
  if (name == "reorganise") {
    db.m_nFullBytes = qEnvironmentVariable("SORTAVO_BENCH_FULL_BYTES").toLongLong();
    db.FinishRenumbering();
    return db.Reorganize() ? 0 : 2;
  }
  db.Analyse(63, 5);
  return 0;
}

// Bytes of the sub databases of the archive at main.
qint64 pageFileBytes(const QString& main) {
  qint64 total = 0;
  const QDir dir(QFileInfo(main).absolutePath());
  for (const QFileInfo& f : dir.entryInfoList({"*.pdb"}, QDir::Files)) total += f.size();
  return total;
}

// Copies of the archive's database files in a folder of their own.
QString copyFiles(const QString& main) {
  const QString to = testsupport::makeScratchDir("dbmaint-bench-copies");
  const QDir dir(QFileInfo(main).absolutePath());
  for (const QString& f : dir.entryList({"*.dat", "*.pdb"}, QDir::Files)) QFile::copy(dir.filePath(f), to + "/" + f);
  return to + "/" + QFileInfo(main).fileName();
}

struct Measure {
  double seconds = 0;
  long peakKb = 0;
  int status = -1;
};

Measure runChild(const char* self, const QString& name, const QString& main) {
  const QByteArray n = name.toUtf8(), m = QFile::encodeName(main);
  char* args[] = {const_cast<char*>(self), const_cast<char*>("--phase"), const_cast<char*>(n.constData()),
                  const_cast<char*>(m.constData()), nullptr};
  Measure result;
  QElapsedTimer t;
  t.start();
  pid_t pid = 0;
  if (posix_spawn(&pid, self, nullptr, nullptr, args, environ) != 0) return result;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  result.seconds = double(t.nsecsElapsed()) / 1e9;
  result.peakKb = usage.ru_maxrss;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

struct WindowOpen {
  double seconds = -1;  // the best of the runs; -1 when one failed
  int listed = -1;      // rows of the problem list after the open
};

// The main window's open of fresh copies of the archive at main, the best
// of three (the open changes the archive it removes documents from).
WindowOpen timeWindowOpen(const char* self, const QString& main) {
  WindowOpen best;
  for (int run = 0; run < 3; ++run) {
    const QString copy = copyFiles(main);
    const Measure m = runChild(self, "window", copy);
    QFile figures(figuresOf(copy));
    const QList<QByteArray> fields =
        figures.open(QIODevice::ReadOnly) ? figures.readAll().split(' ') : QList<QByteArray>();
    figures.close();
    QDir(QFileInfo(copy).absolutePath()).removeRecursively();
    if (m.status != 0 || fields.size() != 2) return {};
    const double seconds = fields[0].toDouble();
    if (best.seconds < 0 || seconds < best.seconds) best.seconds = seconds;
    best.listed = fields[1].toInt();
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  testsupport::setUpProcessEnvironment();
  QApplication app(argc, argv);
  if (argc == 4 && std::strcmp(argv[1], "--phase") == 0) {
    return phase(QString::fromUtf8(argv[2]), QFile::decodeName(argv[3]));
  }
  int documents = bench::size(100000, 500);
  int subCount = 10;
  QString keep;
  bool reorganise = false;
  qint64 fullBytes = 0;
  int removed = bench::size(2000, 200);
  for (int i = 1; i < argc; ++i) {
    const QString option = QString::fromUtf8(argv[i]);
    if (option == "--reorganise") {
      reorganise = true;
      continue;
    }
    if (i + 1 >= argc) break;
    if (option == "--documents") documents = std::max(1, std::atoi(argv[i + 1]));
    else if (option == "--subdatabases") subCount = std::max(1, std::atoi(argv[i + 1]));
    else if (option == "--keep") keep = QFile::decodeName(argv[i + 1]);
    else if (option == "--full-bytes") fullBytes = std::max(1LL, std::atoll(argv[i + 1]));
    else if (option == "--removed") removed = std::max(1, std::atoi(argv[i + 1]));
    ++i;
  }
  const QString folder = keep.isEmpty() ? testsupport::makeScratchDir("dbmaint-bench") : keep;
  QDir().mkpath(folder);
  QElapsedTimer t;
  t.start();
  const QString main = makeArchive(folder, documents, subCount);
  std::printf("archive: %d documents in %d sub databases, made in %.1f s\n", documents, subCount,
              double(t.elapsed()) / 1000.0);
  const Measure base = runChild(argv[0], "integrity", main);
  const Measure open = runChild(argv[0], "open", main);
  const Measure decode = runChild(argv[0], "decode", main);
  const Measure check = runChild(argv[0], "check", main);
  const Measure after = runChild(argv[0], "integrity", main);
  std::printf("sqlite integrity check of every file: %.2f s, peak %ld KB (status %d)\n", base.seconds,
              base.peakKb, base.status);
  std::printf("open (list, renumbering, list):       %.2f s, peak %ld KB, ratio %.2f (status %d)\n",
              open.seconds, open.peakKb, open.seconds / base.seconds, open.status);
  std::printf("thorough check:                       %.2f s, peak %ld KB, ratio %.2f (status %d)\n",
              check.seconds, check.peakKb, check.seconds / base.seconds, check.status);
  std::printf("all-core decode of every picture:     %.2f s, peak %ld KB (status %d)\n", decode.seconds,
              decode.peakKb, decode.status);
  std::printf("files whole afterwards: %s\n", after.status == 0 ? "yes" : "no");
  bench::goal("thorough check / all-core decode of every picture", check.seconds, decode.seconds, "s", 1.5);
  // The open that removes and lists documents of sub database 0, against
  // the same open without them.
  const WindowOpen plain = timeWindowOpen(argv[0], makeRemovalArchive(testsupport::makeScratchDir("dbmaint-bench-plain"), 0));
  const WindowOpen removing =
      timeWindowOpen(argv[0], makeRemovalArchive(testsupport::makeScratchDir("dbmaint-bench-removal"), removed));
  std::printf("window open without removals:         %.3f s (%d rows listed)\n", plain.seconds, plain.listed);
  std::printf("window open removing %5d documents: %.3f s (%d rows listed), ratio %.2f\n", removed,
              removing.seconds, removing.listed, removing.seconds / plain.seconds);
  const bool opened = bench::agree(plain.listed == 0 && removing.listed == removed,
                                   "the open lists every removed document, and only those");
  bench::goal("open listing " + std::to_string(removed) + " removed documents / open without them",
              removing.seconds * 1000, plain.seconds * 1000, "ms", 3);
  bool reorganised = true;
  if (reorganise) {
    if (fullBytes == 0) fullBytes = std::max<qint64>(1 << 20, pageFileBytes(main) / 4);
    qputenv("SORTAVO_BENCH_FULL_BYTES", QByteArray::number(fullBytes));
    const QString copies = copyFiles(main);
    const Measure vacuum = runChild(argv[0], "vacuum", copies);
    QDir(QFileInfo(copies).absolutePath()).removeRecursively();
    const Measure moved = runChild(argv[0], "reorganise", main);
    const Measure whole = runChild(argv[0], "integrity", main);
    const int left = int(QDir(folder).entryList({"*.pdb"}, QDir::Files).size());
    const double both = check.seconds + moved.seconds;
    std::printf("sqlite integrity check and VACUUM of copies: %.2f s, peak %ld KB (status %d)\n",
                vacuum.seconds, vacuum.peakKb, vacuum.status);
    std::printf("reorganisation (full at %lld bytes):  %.2f s, peak %ld KB, ratio %.2f (status %d), "
                "%d sub databases left\n",
                qlonglong(fullBytes), moved.seconds, moved.peakKb, moved.seconds / vacuum.seconds,
                moved.status, left);
    std::printf("check and reorganisation:             %.2f s, peak %ld KB, ratio %.2f\n", both,
                std::max(check.peakKb, moved.peakKb), both / vacuum.seconds);
    std::printf("files whole after the reorganisation: %s\n", whole.status == 0 ? "yes" : "no");
    reorganised = vacuum.status == 0 && moved.status == 0 && whole.status == 0;
  }
  return base.status == 0 && open.status == 0 && decode.status == 0 && check.status == 0 && after.status == 0 && reorganised &&
                 opened && plain.seconds > 0 && removing.seconds > 0
             ? 0
             : 1;
}
