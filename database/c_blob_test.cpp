// Stored files in pieces, and files written from the database.

#include "database/c_blob.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "database/dao_session.h"
#include "database/new_file.h"
#include "database/test_archive.h"
#include "foundations/program_state/database_globals.h"
#include "foundations/test_log.h"
#include "testsupport/test_environment.h"

namespace {

// The i / 251 term keeps the bytes from repeating every 256. Without it all full pieces of 32768
// would be identical and a swapped pair would go unnoticed; with it, byte 0 is 0 and byte 32768 is
// 130.
QByteArray pattern(qint64 size) {
  QByteArray bytes(size, '\0');
  for (qint64 i = 0; i < size; ++i) bytes[i] = char((i * 7 + i / 251) & 0xFF);
  return bytes;
}

QString writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

// The marker makes a missing output file fail the comparison instead of passing for an empty one.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

TEST(BlobPieces, FirstPieceIsTheRemainder) {
  EXPECT_EQ(database::blobPieces(40000), (std::vector<qint64>{7232, 32768}));
  EXPECT_EQ(database::blobPieces(65536), (std::vector<qint64>{0, 32768, 32768}));
  EXPECT_EQ(database::blobPieces(5), (std::vector<qint64>{5}));
}

// Each test starts with sub database 1 open and a row 5 whose picture is Null, so a value found
// there later was stored by the test itself.
class CBlobTest : public storetest::ArchiveTest {
 protected:
  void SetUp() override {
    openArchive();
    sub_ = makeSub(1);
    ASSERT_EQ(DAOImpl::DBOpenPicbase(sub_, false, false, storetest::version5()), 0);
    putPicture(sub_, 5, QVariant());
  }
  QString sub_;
};

// The sizes cover a remainder plus a full piece, an exact multiple with its empty first piece, and
// a lone short piece. They share row 5, so the final 1-byte file also shows that a shorter value
// fully replaces a longer one.
TEST_F(CBlobTest, FilesRoundTripThroughTheField) {
  const QString dir = testsupport::makeScratchDir("blob");
  for (const qint64 size : {qint64(40000), qint64(65536), qint64(1)}) {
    SCOPED_TRACE(size);
    const QByteArray bytes = pattern(size);
    const QString source = writeFile(dir + QString("/in%1.bin").arg(size), bytes);
    EXPECT_EQ(CBlob().ReadBLOB(5, source), size);
    EXPECT_EQ(readPicture(sub_, 5).toByteArray(), bytes);
    const QString out = dir + QString("/out%1.bin").arg(size);
    EXPECT_EQ(CBlob().WriteBLOB(5, out), size);
    EXPECT_EQ(readFile(out), bytes);
  }
  // The row keeps the path of the last file stored, the 1-byte one.
  dao::Recordset rs = g_dbSub.openRecordset("SELECT PATH FROM PICTURES WHERE ID = 5");
  EXPECT_EQ(rs.value("PATH").toString(), dir + "/in1.bin");
}

TEST_F(CBlobTest, BadSourcesGiveMinusTheErrorAndChangeNothing) {
  TestLog log;
  const QString dir = testsupport::makeScratchDir("bad");
  const QString empty = writeFile(dir + "/empty.pdf", QByteArray());
  const QString fifo = dir + "/fifo.pdf";
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString huge = dir + "/huge.pdf";
  // One byte over is enough, because the length is compared before anything is read.
  growSparse(huge, database::kBlobLimit + 1);

  const std::pair<QString, qint64> cases[] = {
      {empty, 0}, {dir + "/missing.pdf", -53}, {dir, -75}, {fifo, -75}, {huge, -3163}};
  for (const auto& [source, expected] : cases) {
    EXPECT_EQ(CBlob().ReadBLOB(5, source), expected) << source.toStdString();
  }
  // Row 5 is still Null after all five sources, including the empty file that returned 0 rather
  // than an error.
  EXPECT_TRUE(readPicture(sub_, 5).isNull());
  EXPECT_TRUE(log.text().contains("Error importing file '" + fifo + "'"));

  // No Pictures row.
  const QString one = writeFile(dir + "/one.txt", "x");
  EXPECT_EQ(CBlob().ReadBLOB(77, one), -3021);

  // The layer's own limit, lowered, reached while pieces are appended.
  g_dbSub.setMaxValueSize(50000);
  // 70000 bytes pass the fixed limit in ReadBLOB, then go in as 4464, 32768 and 32768. The running
  // total is 37232 after two pieces and crosses 50000 only with the third, so the edit is already
  // under way when it fails.
  EXPECT_EQ(CBlob().ReadBLOB(5, writeFile(dir + "/big.bin", pattern(70000))), -3163);
  EXPECT_TRUE(readPicture(sub_, 5).isNull());
}

TEST_F(CBlobTest, WritingNullEmptyOrMissingFields) {
  TestLog log;
  const QString dir = testsupport::makeScratchDir("write");
  EXPECT_EQ(CBlob().WriteBLOB(5, dir + "/null.bin"), -1);
  EXPECT_TRUE(log.text().contains("Document contains no data!"));
  EXPECT_EQ(CBlob().WriteBLOB(6, dir + "/none.bin"), -1);
  EXPECT_TRUE(log.text().contains("Entry does not exist!"));
  // An empty but non-null byte array stores a zero-length value, which gives 0 where the Null
  // above gave -1.
  putPicture(sub_, 5, QByteArray(""));
  EXPECT_EQ(CBlob().WriteBLOB(5, dir + "/empty.bin"), 0);
  EXPECT_FALSE(QFile::exists(dir + "/empty.bin"));
  // Hidden files are listed too, so a temporary file left behind under a dot name would also show.
  EXPECT_TRUE(QDir(dir).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(CBlobTest, APlantedLinkIsReplacedNeverFollowed) {
  const QString dir = testsupport::makeScratchDir("link");
  const QString victim = writeFile(dir + "/victim.txt", "precious");
  const QString dest = dir + "/out.bin";
  ASSERT_TRUE(QFile::link(victim, dest));
  putPicture(sub_, 5, QByteArray("stored"));

  // The refusal has to be tried first, while the link still occupies the name; the next call
  // replaces it.
  EXPECT_EQ(CBlob().WriteBLOB(5, dest, true), -58);  // never over a name
  EXPECT_EQ(CBlob().WriteBLOB(5, dest), 6);          // replaces the link itself
  EXPECT_EQ(readFile(victim), QByteArray("precious"));
  EXPECT_FALSE(QFileInfo(dest).isSymLink());
  EXPECT_EQ(readFile(dest), QByteArray("stored"));
  // The two entries are the link's target and the new output file.
  EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no leftovers
  // A folder that does not exist gives its own number, 76, and not the 58 of a taken name.
  EXPECT_EQ(CBlob().WriteBLOB(5, dir + "/no/such/folder.bin"), -76);
}

}  // namespace
