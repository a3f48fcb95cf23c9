// A writer killed in the middle of a commit, stopped at each change it makes
// to the files in turn: the file opens afterwards (read-write and read-only)
// and holds the rows from before the transaction or all of them, never an
// error. During a commit the file's first page, which tells its page count,
// is written before the pages that grow the file, so the header may speak of
// pages not written yet until the journal is rolled back.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <string>

#include "platform/dao/dao_test_util.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "testsupport/crash_stop.h"
#include "testsupport/test_child.h"

namespace {

constexpr int kRows = 40;

// Adds kRows rows of 1 KB to Items of DAO_CRASH_FILE in one transaction,
// stopping at change DAO_CRASH_STOP (0: never); prints the changes made.
TEST(DaoCrashOpen, DISABLED_Child) {
  testsupport::stopAtFileChange(qEnvironmentVariableIntValue("DAO_CRASH_STOP"));
  dao::Database db = dao::Database::open(qEnvironmentVariable("DAO_CRASH_FILE"), false, false, daotest::kConnect);
  db.beginTrans();
  for (int i = 0; i < kRows; ++i)
    db.execute("INSERT INTO Items (Name, Notes) VALUES (?1, ?2)",
               {QString("row %1").arg(i), QString(1024, QChar('a' + i % 26))});
  db.commitTrans();
  db.close();
  std::printf("file changes: %lld\n", testsupport::fileChanges());
  std::fflush(stdout);
}

testsupport::TestChild child(const QString& file, long long stopAt) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DAO_CRASH_FILE", file);
  env.insert("DAO_CRASH_STOP", QString::number(stopAt));
  return testsupport::TestChild(testsupport::TestChild::thisProgram(),
                                testsupport::TestChild::testArguments("DaoCrashOpen.DISABLED_Child"), env);
}

long long rows(const QString& file, bool readOnly) {
  dao::Database db = dao::Database::open(file, false, readOnly, daotest::kConnect);
  return db.openRecordset("SELECT COUNT(*) FROM Items").field(0).value().toLongLong();
}

// Opened read-write or read-only after the kills: a case each, so that no
// case runs long.
class DaoCrashOpenAfterKill : public testing::TestWithParam<bool> {};  // read-only

TEST_P(DaoCrashOpenAfterKill, AWriterKilledAtAnyChangeLeavesAFileThatOpens) {
  const bool readOnly = GetParam();
  // Each writer starts on a copy of one empty database: making it anew for
  // each would sync the disk several times more per kill.
  const QString empty = daotest::makeItemsDatabase(daotest::scratch());
  const auto freshCopy = [&] {
    const QString file = daotest::scratch() + "/items.dat";
    EXPECT_TRUE(QFile::copy(empty, file));
    return file;
  };
  long long changes = 0;
  {
    const QString file = freshCopy();
    testsupport::TestChild c = child(file, 0);
    ASSERT_TRUE(c.waitFinished(120000, false));
    const std::optional<QString> line = c.waitLine("file changes: ", 1000, false);
    ASSERT_TRUE(line) << c.lines().join("\n").toStdString();
    changes = line->toLongLong();
    ASSERT_EQ(rows(file, false), kRows);
  }
  ASSERT_GT(changes, 10);
  for (long long stopAt = 1; stopAt <= changes; ++stopAt) {
    SCOPED_TRACE("stopped at change " + std::to_string(stopAt) + " of " + std::to_string(changes));
    const QString file = freshCopy();
    {
      testsupport::TestChild c = child(file, stopAt);
      ASSERT_TRUE(c.waitLine("STOPPED", 120000, false)) << c.lines().join("\n").toStdString();
      c.kill();
    }
    long long found = -1;
    const int error = daotest::errorOf([&] { found = rows(file, readOnly); });
    EXPECT_EQ(error, 0) << (readOnly ? "read-only" : "read-write");
    EXPECT_TRUE(found == 0 || found == kRows) << found;
  }
}

INSTANTIATE_TEST_SUITE_P(Opened, DaoCrashOpenAfterKill, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ReadOnly" : "ReadWrite");
                         });

}  // namespace
