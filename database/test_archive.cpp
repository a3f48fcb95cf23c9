/*
 * Gives store tests an archive in a scratch folder. openArchive writes the main database from a
 * template and opens it as the program's global one, through which addRow and addDatabase then
 * write. The picture helpers open a sub database by its path, on a connection of their own for
 * each call. LockHolder starts this same test program again as a child that keeps a database open;
 * the two talk through environment variables and the child's pipes.
 */
#include "database/test_archive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStringList>
#include <cstdio>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "database/dao_session.h"
#include "database/sub_database.h"
#include "foundations/program_state/database_globals.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_holder.h"
#include "testsupport/test_environment.h"

namespace storetest {

QString version5() { return archive::connectString(archive::PasswordRole::Version5); }

void ArchiveTest::SetUp() { g_bReadOnlyDatabase = false; }

void ArchiveTest::TearDown() {
  DAOImpl::DBClosePicbase();
  DAOImpl::DBClose();
  // Tests outside this fixture do not run SetUp, so a flag left set would reach them.
  g_bReadOnlyDatabase = false;
}

void ArchiveTest::openArchive(const QString& fileName) {
  folder_ = testsupport::makeScratchDir("archive");
  main_ = folder_ + QLatin1Char('/') + fileName;
  archive::writeTemplate(archive::Template::Folders, main_);
  // A failed ASSERT leaves just this function; the calling test goes on unless it checks for the
  // failure itself.
  ASSERT_EQ(DAOImpl::DBOpen(main_, false, false, version5()), 0);
}

qint32 ArchiveTest::addRow(const QString& name, qint32 parent, bool isFolder,
                           const QVariant& template1, qint32 databaseId) {
  // ID = NULL matches no row, which gives an empty recordset to add through.
  dao::Recordset rs =
      g_dbMain.openRecordset(QStringLiteral("SELECT * FROM FOLDERS WHERE ID = NULL"));
  rs.addNew();
  rs.setValue(QStringLiteral("NAME"), name);
  // Parent 0 leaves PARENT unset, as the top level is found by IS NULL.
  if (parent != 0) rs.setValue(QStringLiteral("PARENT"), parent);
  rs.setValue(QStringLiteral("ISFOLDER"), isFolder);
  rs.setValue(QStringLiteral("TEMPLATE1"), template1);
  rs.setValue(QStringLiteral("DATABASEID"), databaseId);
  // Read while the new row is still being edited: the ID is given out at addNew, not at update.
  const qint32 id = rs.value(QStringLiteral("ID")).toInt();
  rs.update();
  return id;
}

qint32 ArchiveTest::addDatabase(const QVariant& path, qint32 id) {
  dao::Recordset rs =
      g_dbMain.openRecordset(QStringLiteral("SELECT * FROM DATABASES WHERE ID = NULL"));
  rs.addNew();
  // With 0 the database numbers the row itself. makeSub passes an ID, because the derived file
  // name carries it.
  if (id != 0) rs.setValue(QStringLiteral("ID"), id);
  rs.setValue(QStringLiteral("DATABASE"), path);
  const qint32 added = rs.value(QStringLiteral("ID")).toInt();
  rs.update();
  return added;
}

QString ArchiveTest::makeSub(qint32 id, QString path) {
  // A path given by the caller puts the file somewhere other than the derived name; the row names
  // it either way.
  if (path.isEmpty()) path = archive::subDatabasePath(main_, id);
  archive::writeTemplate(archive::Template::Pictures, path);
  addDatabase(path, id);
  return path;
}

void ArchiveTest::putPicture(const QString& subPath, qint32 id, const QVariant& picture) {
  dao::Database db = dao::Database::open(subPath, false, false, version5());
  dao::Recordset rs =
      db.openRecordset(QStringLiteral("SELECT * FROM PICTURES WHERE ID = ?1"), {QVariant(id)});
  // Replaces the picture when the row exists and adds the row when it does not, so a test may call
  // this twice for one ID.
  if (rs.eof()) {
    rs.addNew();
    rs.setValue(QStringLiteral("ID"), id);
  } else {
    rs.edit();
  }
  rs.setValue(QStringLiteral("PICTURE"), picture);
  rs.update();
}

QVariant ArchiveTest::readPicture(const QString& subPath, qint32 id) {
  dao::Database db = dao::Database::open(subPath, false, false, version5());
  dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT PICTURE FROM PICTURES WHERE ID = ?1"),
                                       {QVariant(id)});
  // The text tells a missing row from a row whose PICTURE is null.
  return rs.eof() ? QVariant(QStringLiteral("<no row>")) : rs.value(QStringLiteral("PICTURE"));
}

qint64 ArchiveTest::rowCount(const QString& sql, const QVariantList& params) {
  dao::Recordset rs = g_dbMain.openRecordset(sql, params);
  qint64 n = 0;
  // Counts by walking the rows, so sql has to list them; a COUNT(*) query would give 1.
  for (; !rs.eof(); rs.moveNext()) ++n;
  return n;
}

// Counts the pictures whose ID no FOLDERS row has, which a store stopped between its two commits
// leaves behind. With rows 3 and 4 and pictures 3, 4 and 5 the result is 1.
qint64 ArchiveTest::unnamedPictures() {
  QSet<qint32> rows;
  QStringList subs;
  {
    // Opens main_ itself, read-only, so the count does not depend on g_dbMain being open.
    dao::Database db = dao::Database::open(main_, false, true, version5());
    dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT ID FROM FOLDERS"));
    for (; !rs.eof(); rs.moveNext()) rows.insert(rs.field(0).value().toInt());
    dao::Recordset d = db.openRecordset(QStringLiteral("SELECT DATABASE FROM DATABASES"));
    for (; !d.eof(); d.moveNext()) subs << d.field(0).value().toString();
  }
  qint64 n = 0;
  for (const QString& sub : subs) {
    // A row may name a file that is not there; it adds nothing to the count.
    if (!QFile::exists(sub)) continue;
    dao::Database db = dao::Database::open(sub, false, true, version5());
    dao::Recordset rs = db.openRecordset(QStringLiteral("SELECT ID FROM PICTURES"));
    for (; !rs.eof(); rs.moveNext()) n += rows.contains(rs.field(0).value().toInt()) ? 0 : 1;
  }
  return n;
}

void ArchiveTest::growSparse(const QString& path, qint64 size) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  // Sets the length without writing data, so a huge file costs little where the file system keeps
  // holes. ReadWrite keeps the present content; a smaller size would cut it.
  ASSERT_TRUE(f.resize(size));
}

struct LockHolder::Process {
  QProcess process;
};

LockHolder::LockHolder(const QString& path, Open open) : process_(new Process) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LOCK_DB", path);
  if (open == Open::Shared) env.insert("LOCK_SHARED", "1");
  process_->process.setProcessEnvironment(env);
  // The filter picks the test below by its full name, so the two must change together. Its
  // DISABLED_ prefix keeps it out of ordinary runs, and the second flag lets it run here.
  process_->process.start(QCoreApplication::applicationFilePath(),
                          {"--gtest_filter=StoreLockHolder.DISABLED_HoldExclusively",
                           "--gtest_also_run_disabled_tests"});
  if (!process_->process.waitForStarted()) return;
  QByteArray out;
  // The test framework prints lines of its own and output arrives in pieces, so it is gathered
  // until HELD appears. Thirty seconds without output, or the child's end, stops the wait and
  // leaves held_ false.
  while (!out.contains("HELD") && process_->process.waitForReadyRead(30000)) {
    out += process_->process.readAllStandardOutput();
  }
  held_ = out.contains("HELD");
}

LockHolder::~LockHolder() {
  // End of input ends the child's read loop, and it lets go of the database. The wait comes before
  // the delete because destroying a QProcess kills a child that still runs.
  process_->process.closeWriteChannel();
  process_->process.waitForFinished(30000);
  delete process_;
}

// Holds the database named by LOCK_DB exclusively (shared with LOCK_SHARED)
// until its input closes.
TEST(StoreLockHolder, DISABLED_HoldExclusively) {
  // Being set is enough; the value is not looked at.
  const bool shared = qEnvironmentVariableIsSet("LOCK_SHARED");
  dao::Database db =
      dao::Database::open(qEnvironmentVariable("LOCK_DB"), !shared, false, version5());
  // Printed after the open, so a failed open never reports HELD. Output to a pipe is buffered, and
  // without the flush the parent would wait in vain.
  std::printf("HELD\n");
  std::fflush(stdout);
  char c = 0;
  while (std::fread(&c, 1, 1, stdin) == 1) {
  }
}

// Chooses the format by bits as storeFormatFor does. grey changes the depth to 8 but not the
// format, so it fits the JPEG depths: 24 with grey gives an 8-bit JPEG.
QByteArray encodedImage(int bits, int width, int height, bool grey) {
  imaging::ImageHolder holder;
  holder.ImgCreate(width, height, grey ? 8 : bits);
  QByteArray out;
  const int format = bits == 1   ? imaging::kFormatTiffG4Store
                     : bits == 4 ? imaging::kFormatPngStore
                                 : imaging::kFormatJpegStore;
  holder.ImgSaveMemory(out, format, grey ? 8 : bits, -2);
  return out;
}

}  // namespace storetest
