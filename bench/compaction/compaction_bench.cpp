// Compaction of a whole archive of about 200 MB (a main database and three
// sub databases with noisy PNG pages, a fifth of them deleted) through the
// whole operation, against a plain copy of each file and SQLite's VACUUM of
// the copy (the goal's anchor), in the same run. Beside it, the database
// layer's own compaction (VACUUM INTO with its integrity check and row
// counts): the cost of the operation around the engine, the worker and its
// polling, the test-open, the checked copy beside each file with its
// flushes, and the rename.
//
//   compaction_bench [pages=260] [side=1000]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "bench/bench_smoke.h"
#include "database/compact_all.h"
#include "database/compact_test_archive.h"
#include "database/file_replacement.h"
#include "foundations/program_state/database_globals.h"
#include "platform/dao/dutch_collation.h"
#include "platform/dao/maintenance.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

// Each table's rows, read plainly ("table rows" a line).
QStringList rowCounts(const QString& path) {
  QStringList out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
      tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const QString& table : tables) {
      const QByteArray sql = "SELECT COUNT(*) FROM \"" + table.toUtf8() + "\"";
      sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
      out << table + " " + (sqlite3_step(st) == SQLITE_ROW ? QString::number(sqlite3_column_int64(st, 0)) : "?");
      sqlite3_finalize(st);
    }
  }
  sqlite3_close(db);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  testsupport::setUpProcessEnvironment();
  int exitCode = 0;
  {
    QApplication app(argc, argv);
    const int pages = argc > 1 ? std::atoi(argv[1]) : bench::size(260, 12);
    const int side = argc > 2 ? std::atoi(argv[2]) : bench::size(1000, 200);

    QElapsedTimer t;
    t.start();
    const testarchive::Archive a = testarchive::make(testsupport::makeScratchDir("bench"), 3, pages, side, 1);
    QStringList files = a.subPaths;
    files << a.mainPath;
    qint64 bytes = 0;
    for (const QString& f : files) bytes += QFileInfo(f).size();
    std::printf("archive: %d pages of %dx%d, %d files, %.1f MB, made in %.1f s\n", pages, side, side,
                int(files.size()), double(bytes) / 1048576.0, double(t.elapsed()) / 1000.0);

    // The anchor: each file copied and the copy vacuumed by plain SQLite.
    // Its pages must come out the same as the operation's.
    t.restart();
    std::vector<QString> plainCopies;
    for (const QString& f : files) {
      const QString copy = f + ".plain";
      QFile::copy(f, copy);
      sqlite3* db = nullptr;
      // The indexes' text order, which the layer's files name.
      const bool opened = sqlite3_open(QFile::encodeName(copy).constData(), &db) == SQLITE_OK;
      if (opened) dao::detail::registerDutchCollation(db);
      if (!opened || sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::printf("plain VACUUM of %s failed: %s\n", qPrintable(copy), sqlite3_errmsg(db));
        exitCode = 1;
      }
      sqlite3_close(db);
      plainCopies.push_back(copy);
    }
    const double plainVacuum = double(t.elapsed()) / 1000.0;

    // The layer alone: each file compacted into a new file beside it.
    t.restart();
    for (const QString& f : files) {
      dao::compactDatabase(f, f + ".bench", QString(), 0, testarchive::connect());
      QFile::remove(f + ".bench");
    }
    const double engine = double(t.elapsed()) / 1000.0;

    // The checked replacement alone: each file replaced by a copy of itself.
    t.restart();
    for (const QString& f : files) {
      QFile::copy(f, f + ".same");
      if (archive::ReplaceFileWith(f, f + ".same", archive::StampOf(f))) exitCode = 1;
      QFile::remove(f + ".same");
    }
    const double replacement = double(t.elapsed()) / 1000.0;

    // The whole operation, answering its two boxes.
    dao::Database db = dao::Database::open(a.mainPath, false, false, testarchive::connect());
    g_sOpenDatabase = a.mainPath;
    User::CompactRepairHooks h;
    h.mainDatabase = [&] { return db; };
    h.deinitialise = [&] { db.close(); db = dao::Database(); };
    h.initialise = [&](const QString& p) { db = dao::Database::open(p, false, false, testarchive::connect()); };
    User::SetCompactRepairHooks(h);
    t.restart();
    {
      testsupport::MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::NoButton});
      User::CompactRepairDatabases(0);
      if (answerer.boxes().size() != 2 || answerer.boxes().last().icon != QMessageBox::Information) {
        std::printf("the operation did not succeed\n");
        exitCode = 1;
      }
    }
    const double whole = double(t.elapsed()) / 1000.0;
    db.close();
    User::SetCompactRepairHooks({});
    const QStringList problems = testarchive::check(a);
    if (!problems.isEmpty()) {
      std::printf("archive damaged: %s\n", qPrintable(problems.join("; ")));
      exitCode = 1;
    }
    // Both sides kept every row of every table.
    for (size_t i = 0; i < plainCopies.size(); ++i) {
      bench::agree(rowCounts(files[qsizetype(i)]) == rowCounts(plainCopies[i]),
                   "the operation and plain VACUUM left different rows in " + files[qsizetype(i)].toStdString());
      QFile::remove(plainCopies[i]);
    }
    std::printf("copy + plain VACUUM of the %d files: %.2f s\n", int(files.size()), plainVacuum);
    std::printf("compactDatabase of the %d files: %.2f s\n", int(files.size()), engine);
    std::printf("whole operation:                 %.2f s\n", whole);
    std::printf("copy + checked replacement:      %.2f s\n", replacement);
    std::printf("ratio whole / copy + VACUUM:     %.2f\n", whole / plainVacuum);
    std::printf("ratio whole / compactDatabase:   %.2f\n", whole / engine);
    bench::goal("compaction of an archive", whole, plainVacuum, "s", 2.0);
  }
  testsupport::tearDownProcessEnvironment();
  return exitCode;
}
