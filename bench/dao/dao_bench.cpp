// The database layer against plain SQLite calls on the same data, in the
// same run: page images stored and read back in 32 KB chunks, and a LIKE
// search over a Folders table of 100,000 rows. Prints times and ratios.

#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "platform/dao/database.h"
#include "bench/bench_smoke.h"

namespace {

// Neither image size is a multiple of the piece, so each image ends in a short one: 50 KB is
// 32,768 + 18,432 bytes, and 500 KB is 15 full pieces and 20,480 bytes.
constexpr int kPiece = 32768;
const int kImages = bench::size(1000, 40);
const int kFolderRows = bench::size(100000, 2000);

double seconds(const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Fills the image from a xorshift generator, so the same size and seed give the same bytes and
// both sides store identical, poorly compressible data. The state must not start at zero, because
// xorshift would then yield only zeros.
QByteArray image(int size, int seed) {
  QByteArray b(size, Qt::Uninitialized);
  unsigned x = 2463534242u + unsigned(seed);
  for (int i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b[i] = char(x);
  }
  return b;
}

// Leaves the process directly with status 1, bypassing the catch in main, which handles the
// layer's own errors.
void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s\n", what);
    std::exit(1);
  }
}

// Seconds one side took to write, and then to read, all kImages images.
struct Pair {
  double write;
  double read;
};

Pair layerImages(const QString& path, int size) {
  dao::Database db = dao::Database::create(path, ";PWD=bench");
  dao::TableDef td = db.createTableDef("Pictures");
  dao::FieldDef id = td.createField("ID", dao::FieldType::Long);
  id.setAutoIncrement(true);
  td.appendField(id);
  td.appendField(td.createField("Picture", dao::FieldType::LongBinary));
  db.appendTableDef(td);
  db.close();
  // The table is made and the file reopened before the clock starts, so neither counts as writing.
  db = dao::Database::open(path, false, false, ";PWD=bench");
  const QByteArray bytes = image(size, size);
  Pair p{};
  p.write = seconds([&] {
    // A comparison with NULL is never true, so this recordset holds no rows and serves only for
    // adding new ones.
    dao::Recordset rs = db.openRecordset("SELECT ID, Picture FROM Pictures WHERE ID = NULL");
    for (int i = 1; i <= kImages; ++i) {
      rs.addNew();
      // The ID is set explicitly although the field numbers itself, because the reading loop below
      // looks the images up as 1 to kImages.
      rs.setValue("ID", i);
      // mid stops at the end of the array, so the last chunk is simply shorter and needs no case
      // of its own.
      for (int at = 0; at < size; at += kPiece)
        rs.field("Picture").appendChunk(bytes.mid(at, kPiece));
      rs.update();
    }
  });
  qint64 total = 0;
  p.read = seconds([&] {
    for (int i = 1; i <= kImages; ++i) {
      dao::Recordset rs = db.openRecordset("SELECT Picture FROM Pictures WHERE ID = ?1", {i});
      const dao::Field f = rs.field("Picture");
      const long long n = f.fieldSize();
      for (long long at = 0; at < n; at += kPiece) total += f.getChunk(at, kPiece).size();
    }
  });
  // Compares the number of bytes only, not their content.
  check(total == qint64(kImages) * size, "layer read back every byte");
  return p;
}

Pair plainImages(const QString& path, int size) {
  sqlite3* db = nullptr;
  sqlite3_open(QFile::encodeName(path).constData(), &db);
  sqlite3_exec(db, "CREATE TABLE Pictures(ID INTEGER PRIMARY KEY AUTOINCREMENT, Picture BLOB)",
               nullptr, nullptr, nullptr);
  const QByteArray bytes = image(size, size);
  Pair p{};
  p.write = seconds([&] {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Pictures(ID, Picture) VALUES (?1, ?2)", -1, &s, nullptr);
    // No transaction is opened, so SQLite commits each insert by itself and the write time
    // includes one commit per image.
    for (int i = 1; i <= kImages; ++i) {
      sqlite3_bind_int(s, 1, i);
      // SQLITE_STATIC avoids a copy of the image; bytes outlives the statement.
      sqlite3_bind_blob(s, 2, bytes.constData(), size, SQLITE_STATIC);
      check(sqlite3_step(s) == SQLITE_DONE, "plain insert");
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
  });
  qint64 total = 0;
  p.read = seconds([&] {
    QByteArray buffer(kPiece, Qt::Uninitialized);
    for (int i = 1; i <= kImages; ++i) {
      sqlite3_blob* blob = nullptr;
      // The blob is found by rowid, which is the ID here because the column is INTEGER PRIMARY
      // KEY. The 0 opens it for reading only.
      check(sqlite3_blob_open(db, "main", "Pictures", "Picture", i, 0, &blob) == SQLITE_OK,
            "plain blob");
      const int n = sqlite3_blob_bytes(blob);
      for (int at = 0; at < n; at += kPiece) {
        // sqlite3_blob_read fails when asked to go past the end of the blob, so the last piece
        // must be cut to what remains.
        const int len = std::min(kPiece, n - at);
        sqlite3_blob_read(blob, buffer.data(), len, at);
        total += len;
      }
      sqlite3_blob_close(blob);
    }
  });
  sqlite3_close(db);
  check(total == qint64(kImages) * size, "plain read back every byte");
  return p;
}

// The size is part of both file names, so the calls for different sizes can share one folder. A
// ratio above 1 means the layer was slower.
void images(const QString& dir, int size) {
  const Pair layer = layerImages(dir + QString("/layer_%1.pdb").arg(size), size);
  const Pair plain = plainImages(dir + QString("/plain_%1.db").arg(size), size);
  std::printf(
      "%d images of %d KB  write: layer %.3f s, plain %.3f s, ratio %.2f   "
      "read: layer %.3f s, plain %.3f s, ratio %.2f\n",
      kImages, size / 1024, layer.write, plain.write, layer.write / plain.write, layer.read,
      plain.read, layer.read / plain.read);
}

void likeSearch(const QString& dir) {
  const QString path = dir + "/Scanbase.dat";
  archive::writeTemplate(archive::Template::Folders, path);
  const QString connect = archive::connectString(archive::PasswordRole::Version5);
  {
    dao::Database db = dao::Database::open(path, false, false, connect);
    // One recursive statement makes all the rows. Every seventh name ends in " Tax", as in
    // "Document 7 Tax", and the others in " misc", so a full run has 14,285 hits and a smoke run
    // 285.
    db.execute(
        QString("INSERT INTO Folders(Name, Word1) WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL "
                "SELECT n + 1 FROM c WHERE n < %1) SELECT 'Document ' || n || CASE WHEN n % 7 = 0 "
                "THEN ' Tax' ELSE ' misc' END, 'w' || n FROM c")
            .arg(kFolderRows));
  }
  const int rounds = 5;
  double layerBest = 1e9;
  double plainBest = 1e9;
  long long layerHits = 0;
  long long plainHits = 0;
  // Both sides open the file anew and take turns in each round, so a slow spell of the machine
  // tends to touch both. Opening lies outside the timed part, and the best round counts.
  for (int r = 0; r < rounds; ++r) {
    dao::Database db = dao::Database::open(path, false, true, connect);
    layerBest = std::min(layerBest, seconds([&] {
                           // Set to zero inside the timed body, so the count is that of a single
                           // round and not the sum of five.
                           layerHits = 0;
                           // The layer is given * as its wildcard where plain SQLite takes %. The
                           // patterns are written in different case from the stored "Tax", so both
                           // searches have to ignore case.
                           for (dao::Recordset rs = db.openRecordset(
                                    "SELECT ID, Name FROM Folders WHERE Name LIKE ?1", {"*TAX*"});
                                !rs.eof(); rs.moveNext()) {
                             layerHits += rs.value("Name").toString().isEmpty() ? 0 : 1;
                           }
                         }));
    db.close();
    sqlite3* plain = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &plain, SQLITE_OPEN_READONLY, nullptr);
    plainBest =
        std::min(plainBest, seconds([&] {
                   plainHits = 0;
                   sqlite3_stmt* s = nullptr;
                   sqlite3_prepare_v2(plain, "SELECT ID, Name FROM Folders WHERE Name LIKE ?1", -1,
                                      &s, nullptr);
                   sqlite3_bind_text(s, 1, "%tax%", -1, SQLITE_STATIC);
                   while (sqlite3_step(s) == SQLITE_ROW) {
                     // Looks at the name of each row, as the layer's loop does, so both sides
                     // fetch the value and not just step over the row.
                     plainHits += sqlite3_column_bytes(s, 1) > 0 ? 1 : 0;
                   }
                   sqlite3_finalize(s);
                 }));
    sqlite3_close(plain);
  }
  // The integer division gives the expected number of multiples of seven, so two searches that are
  // wrong in the same way do not pass either.
  check(layerHits == plainHits && layerHits == kFolderRows / 7, "both searches find the same rows");
  std::printf(
      "LIKE over %d Folders rows (%lld hits, best of %d): layer %.3f s, plain %.3f s, ratio %.2f\n",
      kFolderRows, layerHits, rounds, layerBest, plainBest, layerBest / plainBest);
}

}  // namespace

int main() {
  QTemporaryDir dir;
  if (!dir.isValid()) return 1;
  try {
    images(dir.path(), 50 * 1024);
    images(dir.path(), 500 * 1024);
    likeSearch(dir.path());
  } catch (const dao::DaoError& e) {
    std::fprintf(stderr, "%d %s\n", e.number(), qPrintable(e.description()));
    return 1;
  }
  return 0;
}
