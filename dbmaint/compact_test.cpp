// Compaction of one file and of the whole archive through the real
// companion worker: the free-space edges, leftovers, files held elsewhere,
// damaged sources, and the file replaced only by a sound copy.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "dbmaint/c_database.h"
#include "dbmaint/dbmaint_test_support.h"
#include "dbmaint/globals.h"
#include "dbmaint/sys_info.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_environment.h"

namespace {

using dbmaint::CDatabase;
using dbmainttest::bytesOf;
using dbmainttest::readText;
using testsupport::MessageBoxAnswerer;

// Free bytes a compaction needs on top of the file's own length: 50 * 1024 * 1024, or 51200 KB.
constexpr std::int64_t kReserve = 52428800;

// Gives each test an archive with one sub-database that has something to gain from compaction: one
// picture to keep and the space of twenty deleted ones. The log lies in the same folder and is
// read back as the record of each outcome.
class CompactTest : public dbmainttest::ArchiveFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first because the paths below are built from its folder.
    ArchiveFixture::SetUp();
    makeMain("Scan.dat");
    dbmaint::g_sLogFileName = folder_ + "/Scan.log";
    sub1_ = folder_ + "/Scan_1.pdb";
    makeSub(sub1_);
    doc_ = addRow("doc", 0, false, 1);
    putPicture(sub1_, doc_, QByteArray(30000, 'p'));
    // Free space behind deleted rows, so a compaction shrinks the file.
    for (int i = 0; i < 20; ++i) putPicture(sub1_, 1000 + i, QByteArray(20000, 'd'));
    // The deletion frees about 20 * 20000 = 400000 bytes inside the file. This handle closes when
    // SetUp returns, which matters because a file held open elsewhere cannot be compacted.
    dao::Database db = dao::Database::open(sub1_, false, false, archive::connectString(dbmainttest::version5()));
    db.execute(QStringLiteral("DELETE FROM Pictures WHERE ID >= 1000"));
  }
  QString log() { return readText(dbmaint::g_sLogFileName); }
  // Lists working copies by both endings, so a test can show that a success or a failure leaves
  // neither kind behind.
  QStringList compactedLeftovers() {
    return QDir(folder_).entryList({"*.compacted", "*.$$$"}, QDir::Files);
  }
  QString sub1_;
  qint32 doc_ = 0;
  CDatabase db_;
};

TEST_F(CompactTest, MissingFilesAreLoggedWithoutABox) {
  MessageBoxAnswerer answerer;
  // With the empty path the expected text has two spaces in a row, since nothing stands between
  // "Compact: " and " does not exist!".
  for (const QString& path : {folder_ + "/Nothing.pdb", QString()}) {
    EXPECT_FALSE(db_.CompactSingle(path));
    EXPECT_TRUE(log().contains("Compact: " + path + " does not exist!\r\n")) << path.toStdString();
  }
  EXPECT_TRUE(answerer.boxes().isEmpty());
}

TEST_F(CompactTest, FreeSpaceEdges) {
  // Free space as the file's length plus the reserve plus `beyond`; or
  // unknown (-1).
  const struct {
    const char* name;
    std::int64_t beyond;
    bool unknown;
    bool showErrors;
    bool compacted;
    const char* shortfall;  // in the box; none without one
  } cases[] = {
      {"one byte short", -1, false, true, false, " KB"},
      {"two KB short", -2048, false, true, false, "2 KB"},
      {"short, quiet", -2048, false, false, false, nullptr},
      {"unknown", 0, true, true, false, ""},
      {"exact reserve", 0, false, true, true, nullptr},
  };
  // The cases share one file, so the one that really compacts stands last; the earlier ones need
  // the file unchanged and its free space still inside. The length is read anew each round.
  for (const auto& c : cases) {
    const std::int64_t length = dbmaint::SysInfo::SafeFileLen(sub1_);
    const QByteArray before = bytesOf(sub1_);
    const std::int64_t free = c.unknown ? -1 : length + kReserve + c.beyond;
    // Stands in for the disk query, so the result does not hang on the machine's real free space.
    // The value is captured by copy because the function is kept beyond this statement.
    db_.m_FreeBytes = [free](const QString&) { return free; };
    db_.m_bShowErrors = c.showErrors;
    MessageBoxAnswerer answerer;
    EXPECT_EQ(db_.CompactSingle(sub1_), c.compacted) << c.name;
    if (c.compacted) {
      EXPECT_LT(bytesOf(sub1_).size(), before.size()) << c.name;
      EXPECT_TRUE(answerer.boxes().isEmpty()) << c.name;
    } else {
      EXPECT_EQ(bytesOf(sub1_), before) << c.name;
      // The log grows over the cases, so the end is checked; a plain search would also find the
      // line of an earlier case.
      EXPECT_TRUE(log().endsWith("Compact: " + sub1_ + ": not enough free disk space!\r\n")) << c.name;
      ASSERT_EQ(answerer.boxes().size(), c.showErrors ? 1 : 0) << c.name;
      // With unknown free space the box asks for the file's length plus the reserve: a file of
      // 1048576 bytes gives 53477376 / 1024 = 52224, shown as "52,224 KB" with English grouping.
      // For the single missing byte only the unit is checked, not the rounded figure.
      if (c.showErrors) {
        // The whole need when the free space is unknown.
        const QString shortfall =
            c.unknown ? QLocale(QLocale::English).toString(qlonglong((length + kReserve) / 1024)) + " KB"
                      : QString::fromLatin1(c.shortfall);
        EXPECT_EQ(answerer.boxes()[0].title, "Free disk space") << c.name;
        EXPECT_TRUE(answerer.boxes()[0].text.contains(shortfall + " more is needed to compact Scan_1.pdb"))
            << c.name << " " << answerer.boxes()[0].text.toStdString();
      }
    }
    EXPECT_TRUE(compactedLeftovers().isEmpty()) << c.name;
  }
}

TEST_F(CompactTest, CompactedFileKeepsItsRowsAndALeftoverStays) {
  // Takes the usual name of the working copy, so the compaction has to use another one and may
  // neither overwrite nor delete this file.
  dbmainttest::writeBytes(sub1_ + ".compacted", "left from an earlier run");
  EXPECT_TRUE(db_.CompactSingle(sub1_));
  EXPECT_EQ(bytesOf(sub1_ + ".compacted"), "left from an earlier run");
  EXPECT_FALSE(QFile::exists(sub1_ + "_001.compacted"));
  EXPECT_EQ(scalar(sub1_, "SELECT Picture FROM Pictures WHERE ID = ?1", {doc_}).toByteArray(),
            QByteArray(30000, 'p'));
  // One row is left: the deleted pictures must not come back with the copy.
  EXPECT_EQ(count(sub1_, "SELECT COUNT(*) FROM Pictures"), 1);
  // The worker's first state alone on its line, before the outcome.
  const QString text = log();
  // The state is -1 while the worker runs and 0 once it has succeeded, so a quick worker may
  // already show 0 at the first look; either is accepted.
  const auto state = QRegularExpression("\r\n(-1|0)\r\n").match(text);
  ASSERT_TRUE(state.hasMatch());
  // A missing success line fails here as well, because indexOf then gives -1, which is never
  // greater than a match position.
  EXPECT_GT(text.indexOf("Compact: " + sub1_ + " compacted successfully\r\n"), state.capturedStart());
}

TEST_F(CompactTest, FilesThatCannotBeCompactedStayAsTheyWere) {
  // Held open by another connection; not a database at all.
  const QString junk = folder_ + "/Scan_2.pdb";
  dbmainttest::writeBytes(junk, QByteArray(5000, 'j'));
  const QByteArray heldBefore = bytesOf(sub1_);
  {
    // The open handle lasts to the end of the block, so the compaction meets a file in use; the
    // bytes are compared after it is closed.
    dao::Database holder =
        dao::Database::open(sub1_, false, false, archive::connectString(dbmainttest::version5()));
    EXPECT_FALSE(db_.CompactSingle(sub1_));
    EXPECT_TRUE(log().contains("Compact: " + sub1_ + " cannot be opened alone"));
  }
  EXPECT_EQ(bytesOf(sub1_), heldBefore);
  EXPECT_FALSE(db_.CompactSingle(junk));
  EXPECT_EQ(bytesOf(junk), QByteArray(5000, 'j'));
  EXPECT_TRUE(compactedLeftovers().isEmpty());
}

TEST_F(CompactTest, CompactAllGoesOnAfterAFailureAndReopensTheMain) {
  const QString sub2 = folder_ + "/Scan_2.pdb";
  makeSub(sub2);
  for (int i = 0; i < 10; ++i) putPicture(sub2, 2000 + i, QByteArray(20000, 'e'));
  {
    dao::Database db = dao::Database::open(sub2, false, false, archive::connectString(dbmainttest::version5()));
    // Empties the second sub-database, so its file has to shrink. The block closes the handle
    // before CompactAll needs the file for itself.
    db.execute(QStringLiteral("DELETE FROM Pictures"));
  }
  addDatabase(QVariant());  // Null path: not there
  const qint64 before1 = dbmaint::SysInfo::SafeFileLen(sub1_);
  const qint64 before2 = dbmaint::SysInfo::SafeFileLen(sub2);
  ASSERT_TRUE(db_.OpenDatabase(db_.ConnectString(main_, mainPassword_), false));
  MessageBoxAnswerer answerer;
  // The row with the Null path makes the whole result false, yet both sub-databases and the main
  // database are still compacted.
  EXPECT_FALSE(db_.CompactAll());
  EXPECT_LT(dbmaint::SysInfo::SafeFileLen(sub1_), before1);
  EXPECT_LT(dbmaint::SysInfo::SafeFileLen(sub2), before2);
  const QString text = log();
  EXPECT_TRUE(text.contains("Compact:  does not exist!\r\n"));
  EXPECT_TRUE(text.contains("Compact: " + main_ + " compacted successfully"));
  // The main file was compacted as well, which cannot happen while it is held open, so this
  // connection is one made afterwards.
  EXPECT_TRUE(CDatabase::Connected(db_.m_AdoCnMain));
  EXPECT_EQ(db_.MainDatabaseName(), main_);
}

// Only the archive's own files are rewritten: a listed file in another
// folder, or one reached through a link beside the main database, keeps its
// bytes, and the result tells that not everything was compacted.
TEST_F(CompactTest, CompactAllLeavesFilesOutsideTheArchiveAlone) {
  const QString outside = testsupport::makeScratchDir("outside");
  QStringList rows;
  // One file is listed by its own path and the other only through a link. Both hold free space
  // from deleted rows, so a compaction would change their bytes.
  for (const QString& name : {QString("Scan_7.pdb"), QString("Linked.pdb")}) {
    const QString path = outside + "/" + name;
    archive::writeTemplate(archive::Template::Pictures, path);
    for (int i = 0; i < 10; ++i) putPicture(path, 3000 + i, QByteArray(20000, 'f'));
    dao::Database db = dao::Database::open(path, false, false, archive::connectString(dbmainttest::version5()));
    db.execute(QStringLiteral("DELETE FROM Pictures"));
  }
  const QString link = folder_ + "/Scan_8.pdb";
  ASSERT_TRUE(QFile::link(outside + "/Linked.pdb", link));
  addDatabase(outside + "/Scan_7.pdb");
  addDatabase(link);
  const QByteArray before7 = bytesOf(outside + "/Scan_7.pdb");
  const QByteArray beforeLinked = bytesOf(outside + "/Linked.pdb");
  const qint64 before1 = dbmaint::SysInfo::SafeFileLen(sub1_);
  ASSERT_TRUE(db_.OpenDatabase(db_.ConnectString(main_, mainPassword_), false));
  EXPECT_FALSE(db_.CompactAll());
  EXPECT_EQ(bytesOf(outside + "/Scan_7.pdb"), before7);
  EXPECT_EQ(bytesOf(outside + "/Linked.pdb"), beforeLinked);
  // Still a link: putting a compacted copy in its place would have left a regular file here and
  // the target untouched.
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  // The skipped files make the result false but do not keep the archive's own sub-database from
  // being compacted.
  EXPECT_LT(dbmaint::SysInfo::SafeFileLen(sub1_), before1);
  const QString text = log();
  for (const QString& path : {outside + "/Scan_7.pdb", link}) {
    EXPECT_TRUE(text.contains("Compact: " + path + " lies outside the archive's folder or behind a link and is not compacted"))
        << path.toStdString();
    EXPECT_FALSE(text.contains("Compact: " + path + " compacted successfully")) << path.toStdString();
  }
  EXPECT_TRUE(text.contains("Compact: " + main_ + " compacted successfully"));
  // Nor may a working copy be left in the foreign folder.
  EXPECT_TRUE(QDir(outside).entryList({"*.compacted", "*.$$$"}, QDir::Files).isEmpty());
}

// A file read-only by its mode, named as it is or through a link, is never
// replaced, also when a root user could write it.
TEST_F(CompactTest, FilesReadOnlyByTheirModeAreNotCompacted) {
  const QString link = folder_ + "/Scan_9.pdb";
  ASSERT_TRUE(QFile::link(sub1_, link));
  ASSERT_EQ(::chmod(QFile::encodeName(sub1_).constData(), 0444), 0);
  const QByteArray before = bytesOf(sub1_);
  MessageBoxAnswerer answerer;
  // The link is judged by the mode of the file it leads to, while the log names the path as the
  // caller gave it.
  for (const QString& path : {sub1_, link}) {
    EXPECT_FALSE(db_.CompactSingle(path)) << path.toStdString();
    EXPECT_TRUE(log().contains("Compact: " + path + " is read-only and is not compacted"))
        << path.toStdString();
  }
  EXPECT_EQ(bytesOf(sub1_), before);
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(compactedLeftovers().isEmpty());
  EXPECT_TRUE(answerer.boxes().isEmpty());
}

TEST_F(CompactTest, CompactAllWithoutSubDatabasesIsTheMainOnes) {
  // Only the rows go; the sub-database file stays in the folder. That it is not mentioned in the
  // log shows that the list comes from the table and not from the folder.
  run("DELETE FROM Databases");
  ASSERT_TRUE(db_.OpenDatabase(db_.ConnectString(main_, mainPassword_), false));
  EXPECT_TRUE(db_.CompactAll());
  EXPECT_FALSE(log().contains("Compact: " + sub1_));
  EXPECT_TRUE(log().contains("Compact: " + main_ + " compacted successfully"));
  // Not without an open main database.
  CDatabase closed;
  EXPECT_FALSE(closed.CompactAll());
}

}  // namespace
