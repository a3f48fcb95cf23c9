// Stored files of 1, 16, 64 and 256 MB written and read through the
// database layer in 32768-byte pieces (the stored-file rule: a first piece
// of size mod 32768, then whole pieces), against plain SQLite incremental
// blob I/O of the same bytes in the same pieces, in the same run. Prints
// times and the ratio layer / SQLite for each; the goal is at most 1.3.
// Each figure is the best of three rounds, so that other work on the
// machine weighs less.

#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_smoke.h"
#include "platform/dao/database.h"

namespace {

constexpr long long kPiece = 32768;

double seconds(const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

QByteArray bytesOf(long long size) {
  QByteArray b(qsizetype(size), Qt::Uninitialized);
  unsigned x = 2463534242u;
  for (long long i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b[qsizetype(i)] = char(x);
  }
  return b;
}

QString makeDatabase(const QString& path) {
  dao::Database db = dao::Database::create(path);
  dao::TableDef td = db.createTableDef("Pictures");
  dao::FieldDef id = td.createField("ID", dao::FieldType::Long);
  id.setAutoIncrement(true);
  td.appendField(id);
  td.appendField(td.createField("Picture", dao::FieldType::LongBinary));
  td.appendIndex({"PrimaryKey", {"ID"}, true, true});
  db.appendTableDef(td);
  db.execute("INSERT INTO Pictures(Picture) VALUES (NULL)");
  return path;
}

struct Times {
  double write = 0;
  double read = 0;
};

// The pieces as a caller has them: each its own copy of its bytes (as read
// from a file), or, with `shared`, views of the caller's one buffer, which
// shows what the layer itself adds to the anchor.
Times throughLayer(const QString& path, const QByteArray& data, bool shared = false) {
  Times t;
  dao::Database db = dao::Database::open(path);
  const auto piece = [&](long long at, long long size) {
    return shared ? QByteArray::fromRawData(data.constData() + at, qsizetype(size))
                  : data.mid(qsizetype(at), qsizetype(size));
  };
  t.write = seconds([&] {
    dao::Recordset rs = db.openRecordset("SELECT * FROM Pictures WHERE ID = 1");
    rs.edit();
    dao::Field f = rs.field("Picture");
    const long long first = data.size() % kPiece;
    f.appendChunk(piece(0, first));
    for (long long at = first; at < data.size(); at += kPiece) f.appendChunk(piece(at, kPiece));
    rs.update();
  });
  QByteArray back;
  t.read = seconds([&] {
    dao::Recordset rs = db.openRecordset("SELECT Picture FROM Pictures WHERE ID = 1");
    dao::Field f = rs.field("Picture");
    const long long size = f.fieldSize();
    back.reserve(qsizetype(size));
    back += f.getChunk(0, size % kPiece);
    for (long long at = size % kPiece; at < size; at += kPiece) back += f.getChunk(at, kPiece);
  });
  bench::agree(back == data, "the layer read back different bytes");
  return t;
}

Times throughSqlite(const QString& path, const QByteArray& data) {
  Times t;
  sqlite3* db = nullptr;
  sqlite3_open(QFile::encodeName(path).constData(), &db);
  t.write = seconds([&] {
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "UPDATE Pictures SET Picture = zeroblob(?1) WHERE ID = 1", -1, &s,
                       nullptr);
    sqlite3_bind_int64(s, 1, data.size());
    sqlite3_step(s);
    sqlite3_finalize(s);
    sqlite3_blob* blob = nullptr;
    sqlite3_blob_open(db, "main", "Pictures", "Picture", 1, 1, &blob);
    const long long first = data.size() % kPiece;
    sqlite3_blob_write(blob, data.constData(), int(first), 0);
    for (long long at = first; at < data.size(); at += kPiece) {
      sqlite3_blob_write(blob, data.constData() + at, int(kPiece), int(at));
    }
    sqlite3_blob_close(blob);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  });
  QByteArray back;
  t.read = seconds([&] {
    sqlite3_blob* blob = nullptr;
    sqlite3_blob_open(db, "main", "Pictures", "Picture", 1, 0, &blob);
    const long long size = sqlite3_blob_bytes(blob);
    back.resize(qsizetype(size));
    const long long first = size % kPiece;
    sqlite3_blob_read(blob, back.data(), int(first), 0);
    for (long long at = first; at < size; at += kPiece) {
      sqlite3_blob_read(blob, back.data() + at, int(kPiece), int(at));
    }
    sqlite3_blob_close(blob);
  });
  sqlite3_close(db);
  bench::agree(back == data, "SQLite read back different bytes");
  return t;
}

}  // namespace

int main() {
  QTemporaryDir dir;
  std::printf("Stored files in %lld-byte pieces: layer against plain SQLite blob I/O\n", kPiece);
  std::printf("%8s %10s %10s %7s %10s %10s %7s\n", "MB", "write s", "sqlite s", "ratio", "read s",
              "sqlite s", "ratio");
  const std::vector<long long> sizes =
      bench::smoke() ? std::vector<long long>{1} : std::vector<long long>{1, 16, 64, 256};
  Times lastLayer, lastSqlite;
  for (long long mb : sizes) {
    const QByteArray data = bytesOf(mb * 1024 * 1024 + 4321);  // a first piece that is not whole
    const QString a = makeDatabase(dir.filePath(QString("layer%1.dat").arg(mb)));
    const QString b = makeDatabase(dir.filePath(QString("sqlite%1.dat").arg(mb)));
    Times s{1e9, 1e9};
    Times l{1e9, 1e9};
    double sharedWrite = 1e9;
    for (int round = 0; round < bench::size(3, 1); ++round) {
      const Times ts = throughSqlite(b, data);
      const Times tl = throughLayer(a, data);
      sharedWrite = std::min(sharedWrite, throughLayer(a, data, true).write);
      s = {std::min(s.write, ts.write), std::min(s.read, ts.read)};
      l = {std::min(l.write, tl.write), std::min(l.read, tl.read)};
    }
    std::printf("%8lld %10.3f %10.3f %7.2f %10.3f %10.3f %7.2f   (write of shared pieces %.3f, ratio %.2f)\n", mb,
                l.write, s.write, l.write / s.write, l.read, s.read, l.read / s.read, sharedWrite,
                sharedWrite / s.write);
    std::fflush(stdout);
    QFile::remove(a);
    QFile::remove(b);
    lastLayer = l;
    lastSqlite = s;
  }
  std::printf("ratio layer / SQLite at %lld MB: write %.2f, read %.2f\n", sizes.back(),
              lastLayer.write / lastSqlite.write, lastLayer.read / lastSqlite.read);
  const std::string size = std::to_string(sizes.back()) + " MB";
  bench::goal("stored file write, " + size, lastLayer.write, lastSqlite.write, "s", 1.3);
  bench::goal("stored file read, " + size, lastLayer.read, lastSqlite.read, "s", 1.3);
  return 0;
}
