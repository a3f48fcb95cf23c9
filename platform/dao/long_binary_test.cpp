// Long binary fields written and read in 32 KB pieces, the way stored files
// and page images move.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

#include "platform/dao/dao_test_util.h"
#include "platform/dao/database.h"
#include "platform/dao/dutch_collation.h"

using daotest::errorOf;

namespace {

// Drives a binary field of a recordset through whole values and 32 KB pieces and checks that both
// give the same bytes. A deterministic byte pattern goes in through one helper and comes back
// through another that splits the value the same way, so a lost, doubled or swapped piece shows as
// a difference. The fixture gives each test a fresh database file and an open connection.
// Appending works only between addNew or edit and update, and the first piece of an edit starts
// the value anew. Other cases cover null, the size limit, values stored as text or number, and
// rows that change between two pieces.
constexpr long long kPiece = 32768;

// i * 131 alone repeats every 256 bytes, which would make all 32768-byte pieces alike. The slow
// term i / 977 tells them apart: byte 0 is 0, while byte 32768 is 33, so swapped pieces fail the
// comparison.
QByteArray pattern(long long size) {
  QByteArray b(qsizetype(size), Qt::Uninitialized);
  for (long long i = 0; i < size; ++i) b[qsizetype(i)] = char((i * 131 + i / 977) & 0xFF);
  return b;
}

// The stored-file rule: a first piece of size mod 32768 bytes (maybe empty),
// then whole pieces.
void storeInPieces(dao::Recordset& rs, const QByteArray& bytes) {
  rs.setValue("Data", QVariant());
  // A size of 40000 gives a first piece of 7232 bytes and one whole piece; 65536 gives an empty
  // first piece and two whole ones.
  const long long first = bytes.size() % kPiece;
  rs.field("Data").appendChunk(bytes.left(qsizetype(first)));
  for (long long at = first; at < bytes.size(); at += kPiece) {
    rs.field("Data").appendChunk(bytes.mid(qsizetype(at), qsizetype(kPiece)));
  }
}

// Splits as storeInPieces does, remainder first, so each later read starts where a stored piece
// began. A size of 0 makes one empty read and skips the loop.
QByteArray readInPieces(const dao::Field& field) {
  const long long size = field.fieldSize();
  QByteArray out = field.getChunk(0, size % kPiece);
  for (long long at = size % kPiece; at < size; at += kPiece) out += field.getChunk(at, kPiece);
  return out;
}

class LongBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = daotest::makeItemsDatabase(daotest::scratch());
    db_ = dao::Database::open(path_, false, false, daotest::kConnect);
  }
  QString path_;
  dao::Database db_;
};

TEST_F(LongBinaryTest, ChunkedRoundTrips) {
  // The sizes sit around the piece border: nothing, one byte, a remainder alone, one byte short of
  // a piece, exact multiples, and many pieces with a remainder.
  for (long long size : {0LL, 1LL, 7232LL, 32767LL, 32768LL, 40000LL, 65536LL, 500001LL}) {
    SCOPED_TRACE(size);
    const QByteArray bytes = pattern(size);
    // A comparison with NULL is never true in SQL, so this opens an empty recordset that serves
    // only for adding.
    dao::Recordset rs = db_.openRecordset("SELECT * FROM Items WHERE ID = NULL");
    rs.addNew();
    // addNew has already given the row its number, so it can be read before update and used to
    // find the row again.
    const int id = rs.value("ID").toInt();
    storeInPieces(rs, bytes);
    EXPECT_EQ(rs.field("Data").fieldSize(), size);  // before Update, from the edit
    rs.update();

    dao::Recordset back = db_.openRecordset("SELECT Data FROM Items WHERE ID = ?1", {id});
    EXPECT_EQ(back.field("Data").fieldSize(), size);
    EXPECT_EQ(readInPieces(back.field("Data")), bytes);
    EXPECT_EQ(back.value("Data").toByteArray(), bytes);
    // A read that starts at the end or past it gives empty bytes, not an error.
    EXPECT_EQ(back.field("Data").getChunk(size, 10), QByteArray());
    EXPECT_EQ(back.field("Data").getChunk(size + 5, 10), QByteArray());
  }
}

TEST_F(LongBinaryTest, FirstChunkOfAnEditReplacesTheValue) {
  db_.execute("INSERT INTO Items(Data) VALUES (?1)", {QByteArray("old bytes")});
  dao::Recordset rs = db_.openRecordset("SELECT ID, Data FROM Items");
  // Asking for 100 bytes from offset 4 of a 9-byte value gives the 5 that are there.
  EXPECT_EQ(rs.field("Data").getChunk(4, 100), QByteArray("bytes"));
  EXPECT_EQ(errorOf([&] { rs.field("Data").getChunk(-1, 3); }), 3001);
  // Without edit or addNew before it, an append is refused with 3020.
  EXPECT_EQ(errorOf([&] { rs.field("Data").appendChunk("x"); }), 3020);
  rs.edit();
  // The first piece drops "old bytes" and the second is added to it; had the first been appended,
  // the value would begin with "old".
  rs.field("Data").appendChunk("new ");
  rs.field("Data").appendChunk("bytes");
  rs.update();
  EXPECT_EQ(rs.value("Data").toByteArray(), QByteArray("new bytes"));

  rs.edit();
  rs.setValue("Data", QVariant());
  rs.update();
  EXPECT_TRUE(rs.field("Data").isNull());
  EXPECT_EQ(rs.field("Data").fieldSize(), 0);
  EXPECT_EQ(rs.field("Data").getChunk(0, 10), QByteArray());
}

TEST_F(LongBinaryTest, ValuesBeyondTheLimitFailCleanly) {
  db_.setMaxValueSize(100000);
  db_.execute("INSERT INTO Items(Name, Data) VALUES ('kept', ?1)", {pattern(1000)});
  dao::Recordset rs = db_.openRecordset("SELECT * FROM Items");
  rs.edit();
  // The limit counts the value built so far: 60000 bytes fit under 100000, but a second 60000
  // would make 120000.
  rs.field("Data").appendChunk(pattern(60000));
  EXPECT_EQ(errorOf([&] { rs.field("Data").appendChunk(pattern(60000)); }), 3163);
  rs.cancelUpdate();
  EXPECT_EQ(errorOf([&] { db_.execute("UPDATE Items SET Data = ?1", {pattern(150000)}); }), 3163);
  EXPECT_EQ(errorOf([&] { db_.execute("UPDATE Items SET Notes = ?1", {QString(150000, 'n')}); }),
            3163);
  // After the cancelled edit and two refused updates, the row still holds what was inserted.
  EXPECT_EQ(rs.value("Data").toByteArray(), pattern(1000));
  EXPECT_EQ(rs.value("Name").toString(), "kept");
}

// A damaged or foreign file may store text or a number where the bytes
// belong: they read whole, never cut at a NUL byte.
TEST_F(LongBinaryTest, StoredValuesOtherThanBytesReadWhole) {
  db_.execute("INSERT INTO Items(Name) VALUES ('text'), ('number'), ('null')");
  db_.close();
  {
    sqlite3* raw = nullptr;
    sqlite3_open(QFile::encodeName(path_).constData(), &raw);
    dao::detail::registerDutchCollation(raw);  // Name is kept in its order
    EXPECT_EQ(sqlite3_exec(raw,
                           "UPDATE Items SET Data = 'ab' || char(0) || 'cd\xC3\xA9' "
                           "WHERE Name = 'text';"
                           "UPDATE Items SET Data = 12.5 WHERE Name = 'number';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
  }
  db_ = dao::Database::open(path_, false, false, daotest::kConnect);
  // The text is 2 + 1 + 2 + 2 = 7 bytes, with é taking two in UTF-8. The length is given because
  // QByteArray would otherwise stop at the NUL.
  const struct {
    const char* name;
    QByteArray bytes;
    bool null;
  } cases[] = {
      {"text", QByteArray("ab\0cd\xC3\xA9", 7), false},
      {"number", QByteArray("12.5"), false},
      {"null", QByteArray(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dao::Recordset rs = db_.openRecordset("SELECT Data FROM Items WHERE Name = ?1", {c.name});
    EXPECT_EQ(rs.field("Data").isNull(), c.null);
    EXPECT_EQ(rs.field("Data").fieldSize(), c.bytes.size());
    EXPECT_EQ(rs.value("Data").toByteArray(), c.bytes);
    EXPECT_EQ(readInPieces(rs.field("Data")), c.bytes);
    // For the text row these three bytes span the NUL, so a piece must not end there either.
    EXPECT_EQ(rs.field("Data").getChunk(1, 3), c.bytes.mid(1, 3));
  }
}

// Above the size read whole at once, a value is read through one handle as
// the pieces come; a change of the row in between is seen.
TEST_F(LongBinaryTest, BigValuesReadInPiecesFollowChanges) {
  // 20 MB is 640 whole pieces, so the extra 123 bytes make a short first piece.
  const QByteArray big = pattern(20 * 1024 * 1024 + 123);
  db_.execute("INSERT INTO Items(Name, Data) VALUES ('big', ?1)", {big});
  dao::Recordset rs = db_.openRecordset("SELECT Data FROM Items");
  EXPECT_EQ(rs.field("Data").getChunk(0, 10), big.left(10));
  db_.execute("UPDATE Items SET Data = ?1", {QByteArray("small now")});
  // The read before the update stopped after 10 bytes; this one must come from the new value, not
  // from what was open for the old one.
  EXPECT_EQ(rs.field("Data").getChunk(0, 5), QByteArray("small"));
  db_.execute("UPDATE Items SET Data = ?1", {big});
  EXPECT_EQ(readInPieces(rs.field("Data")), big);
  // Read to its end, the handle is gone: another connection may write.
  dao::Database other = dao::Database::open(path_, false, false, daotest::kConnect);
  other.execute("UPDATE Items SET Name = 'changed'");
}

}  // namespace
