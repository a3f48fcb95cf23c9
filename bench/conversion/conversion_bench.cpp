// The conversion component against plain SQLite statements on the same data,
// in one run: the version-4 to version-5 conversion of a main database of
// 100,000 rows, a third of them with words, and the version query that the
// start-up asks of every sub database. Prints times and ratios.

#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "conversion/db_conversion.h"
#include "database/archive_passwords.h"
#include "database/archive_schema.h"
#include "platform/dao/database.h"
#include "bench/bench_smoke.h"

namespace {

// Both sizes are fixed during static initialisation, before main runs, so the environment variable
// must be set when the process starts. A full run writes 100,000 rows, of which 33,333 (every
// third) carry words; a smoke run writes 2,000.
const int kRows = bench::size(100000, 2000);
const int kVersionQueries = bench::size(300, 20);

// Runs the body once and returns seconds. The steady clock never goes back, so a change of the
// system time cannot distort the result.
double seconds(const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Ends the process with status 1 at the first failure, so whatever follows a check may rely on its
// condition and no ratio is printed for a step that failed.
void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s\n", what);
    std::exit(1);
  }
}

QString pwd(archive::PasswordRole role) { return archive::password(role); }

// Callers run long sequences of statements without testing each one, because a failing statement
// prints its text with SQLite's message and ends the process.
void exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql, message ? message : "");
    std::exit(1);
  }
}

// The layer's files name its text order in their schema; a plain connection
// gets a byte-order stand-in of that name.
int byteOrder(void*, int n1, const void* a, int n2, const void* b) {
  // The common prefix decides first, then the length: "ab" against "abc" compares equal over two
  // bytes and gives 2 - 3 = -1, so the shorter text sorts first.
  const int c = std::memcmp(a, b, static_cast<size_t>(std::min(n1, n2)));
  return c != 0 ? c : n1 - n2;
}

sqlite3* openPlain(const QString& path) {
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE a wrong path fails here instead of yielding a new, empty database.
  check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
            SQLITE_OK,
        "plain open");
  // A collation belongs to one connection, not to the file, so each plain open has to register it
  // again before a statement needs an index or column that names it.
  sqlite3_create_collation_v2(db, "dutch_ci", SQLITE_UTF8, nullptr, byteOrder, nullptr);
  return db;
}

// A version-4 main database: Folders without Page, Width, Height, Content.
void makeVersion4(const QString& path) {
  std::vector<archive::TableSpec> tables = archive::mainDatabaseTables();
  // The fields are taken from the first table of the list, so this relies on Folders standing at
  // the front.
  std::erase_if(tables.front().fields, [](const archive::FieldSpec& f) {
    return f.name == "Page" || f.name == "Width" || f.name == "Height" || f.name == "Content";
  });
  dao::Database db =
      dao::Database::create(path, archive::connectString(archive::PasswordRole::Version4));
  archive::createTables(db, tables);
  db.close();
  sqlite3* raw = openPlain(path);
  // One transaction around all the inserts; otherwise each row would be committed to disk on its
  // own and making the file would take far longer.
  exec(raw, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(raw,
                     "INSERT INTO Folders (Parent, IsFolder, Name, Notes, Word6, Word7, Word8) "
                     "VALUES (?1, 0, ?2, ?3, ?4, ?5, ?6)",
                     -1, &insert, nullptr);
  for (int i = 1; i <= kRows; ++i) {
    const QByteArray name = "Document " + QByteArray::number(i);
    sqlite3_bind_int(insert, 1, i % 100);
    // SQLITE_TRANSIENT makes SQLite copy the text, since name is gone at the end of the iteration.
    // The literals below live as long as the program and need no copy.
    sqlite3_bind_text(insert, 2, name.constData(), -1, SQLITE_TRANSIENT);
    // These rows have an empty Word7 between two filled words, so the merge must skip it without
    // leaving a blank line: Notes becomes "notes of the document", "invoice" and "2026", separated
    // by CR LF.
    if (i % 3 == 0) {
      sqlite3_bind_text(insert, 3, "notes of the document", -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 4, "invoice", -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 5, "", -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 6, "2026", -1, SQLITE_STATIC);
    } else {
      // Bindings survive sqlite3_reset, so they must be cleared explicitly; otherwise row 4 would
      // repeat the notes and words of row 3.
      for (int p = 3; p <= 6; ++p) sqlite3_bind_null(insert, p);
    }
    if (sqlite3_step(insert) != SQLITE_DONE) {
      std::fprintf(stderr, "insert: %s\n", sqlite3_errmsg(raw));
      std::exit(1);
    }
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  exec(raw, "COMMIT");
  sqlite3_close(raw);
}

// The same field changes and merge as plain statements in one transaction.
void plainConversion(const QString& path) {
  sqlite3* db = openPlain(path);
  exec(db, "BEGIN");
  // The layer's own rule triggers name the word fields; plain SQLite has none.
  std::vector<std::string> triggers;
  // The names are collected first and the triggers dropped after the query has ended, so the
  // schema is not changed while it is being read.
  sqlite3_exec(
      db, "SELECT name FROM sqlite_schema WHERE type = 'trigger' AND tbl_name = 'Folders'",
      [](void* out, int, char** values, char**) {
        static_cast<std::vector<std::string>*>(out)->push_back(values[0]);
        return 0;
      },
      &triggers, nullptr);
  // SQLite refuses to drop a column that a trigger still uses, so the triggers must go before the
  // DROP COLUMN statements at the end.
  for (const std::string& t : triggers) exec(db, ("DROP TRIGGER \"" + t + "\"").c_str());
  exec(db, "ALTER TABLE Folders ADD COLUMN Page INTEGER DEFAULT 1");
  // ADD COLUMN does not rewrite existing rows; they merely read as the default. The UPDATE stores
  // the value in each row, so the plain side's time includes a pass over the whole table for each
  // of the three number fields.
  exec(db, "UPDATE Folders SET Page = 1");
  exec(db, "ALTER TABLE Folders ADD COLUMN Width INTEGER DEFAULT 0");
  exec(db, "UPDATE Folders SET Width = 0");
  exec(db, "ALTER TABLE Folders ADD COLUMN Height INTEGER DEFAULT 0");
  exec(db, "UPDATE Folders SET Height = 0");
  exec(db, "ALTER TABLE Folders ADD COLUMN Content TEXT");
  // ifnull is needed because NULL joined to any text gives NULL, which would lose the words. The
  // length of NULL is NULL and counts as false, so rows without notes or words are left alone.
  // SQLite evaluates the right-hand sides on the old row, so the words can be merged and cleared
  // in one statement.
  exec(db,
       "UPDATE Folders SET Notes = ifnull(Notes, '')"
       " || CASE WHEN length(Word6) > 0 THEN char(13, 10) || Word6 ELSE '' END"
       " || CASE WHEN length(Word7) > 0 THEN char(13, 10) || Word7 ELSE '' END"
       " || CASE WHEN length(Word8) > 0 THEN char(13, 10) || Word8 ELSE '' END,"
       " Word6 = NULL, Word7 = NULL, Word8 = NULL"
       " WHERE length(Notes)>0 OR length(Word6)>0 OR length(Word7)>0 OR length(Word8)>0");
  // The columns may go only now that their text is in Notes.
  exec(db, "ALTER TABLE Folders DROP COLUMN Word6");
  exec(db, "ALTER TABLE Folders DROP COLUMN Word7");
  exec(db, "ALTER TABLE Folders DROP COLUMN Word8");
  exec(db, "COMMIT");
  sqlite3_close(db);
}

// The converted rows' fields, one text for the whole table: the two sides
// must end alike.
QByteArray convertedRows(const QString& path) {
  sqlite3* db = openPlain(path);
  QByteArray all;
  // ORDER BY makes the text independent of how each side stored its rows. NULL notes and empty
  // notes count as equal, while a NULL in another field shows as "<null>" and so differs from an
  // empty value.
  sqlite3_exec(
      db, "SELECT ID, Parent, Name, ifnull(Notes, ''), Page, Width, Height FROM Folders ORDER BY ID",
      [](void* out, int n, char** values, char**) {
        for (int i = 0; i < n; ++i) *static_cast<QByteArray*>(out) += QByteArray(values[i] ? values[i] : "<null>") + '|';
        *static_cast<QByteArray*>(out) += '\n';
        return 0;
      },
      &all, nullptr);
  sqlite3_close(db);
  return all;
}

// Opens the file anew on each call. sqlite3_open_v2 alone reads next to nothing; the query on the
// schema is what makes SQLite read the file.
void plainVersionQuery(const QString& path) {
  sqlite3* db = openPlain(path);
  check(sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) ==
            SQLITE_OK,
        "plain query");
  sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  check(dir.isValid(), "temporary folder");
  const QString layerFile = dir.filePath("layer.dat");
  const QString plainFile = dir.filePath("plain.dat");
  makeVersion4(layerFile);
  // The copy must be made before the component runs, since that converts layerFile in place; both
  // sides thus start from identical files.
  check(QFile::copy(layerFile, plainFile), "copy");

  conversion::DBConversion conv;
  int events = 0;
  conv.setProgressObserver([&](short&) { ++events; });
  bool converted = false;
  const double layer = seconds([&] {
    converted = conv.ConvertScanbaseV4ToV5(layerFile, pwd(archive::PasswordRole::Version4),
                                           pwd(archive::PasswordRole::Version5));
  });
  // Besides success, exactly 100 calls of the progress observer are required, whatever the number
  // of rows.
  check(converted && events == 100, "conversion");
  const double plain = seconds([&] { plainConversion(plainFile); });
  const QByteArray ours = convertedRows(layerFile);
  // Two failed reads would both give an empty text and compare equal, hence the test for
  // emptiness. A difference is printed but does not change the exit status.
  bench::agree(!ours.isEmpty() && ours == convertedRows(plainFile),
               "the component and plain SQLite converted the rows differently");
  std::printf(
      "ConvertScanbaseV4ToV5, %d rows (a third with words): component %.3f s, plain "
      "SQLite %.3f s, ratio %.1f\n",
      kRows, layer, plain, layer / plain);

  // The version query, on a version-5 file (one open) and a version-4 file
  // (the version-5 password fails first).
  const QString v4File = dir.filePath("v4.pdb");
  dao::Database::create(v4File, archive::connectString(archive::PasswordRole::Version4)).close();
  // layerFile serves as the version-5 file only because it was converted above, so this loop has
  // to follow the conversion.
  for (const auto& [file, name, expected] :
       {std::tuple{layerFile, "version 5", 5}, std::tuple{v4File, "version 4", 4}}) {
    short found = 0;
    const double viaLayer = seconds([&, f = file] {
      for (int i = 0; i < kVersionQueries; ++i)
        found = conv.GetDatabaseVersion(f, pwd(archive::PasswordRole::Version4),
                                        pwd(archive::PasswordRole::Version5));
    });
    check(found == expected, "version");
    const double viaPlain = seconds([&, f = file] {
      for (int i = 0; i < kVersionQueries; ++i) plainVersionQuery(f);
    });
    // The total is divided by the number of queries and turned into microseconds: 0.03 s for 300
    // queries is 100 us per file.
    std::printf(
        "GetDatabaseVersion on a %s file: %.1f us per file, plain open and query %.1f us, "
        "ratio %.1f\n",
        name, viaLayer / kVersionQueries * 1e6, viaPlain / kVersionQueries * 1e6,
        viaLayer / viaPlain);
  }
  return 0;
}
