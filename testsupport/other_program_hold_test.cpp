// The other program's hold: an exclusive one keeps every read and write of
// this process out, a write lets reads through; once released, both work
// again, and what the other program ran in its write is committed.

#include "testsupport/other_program_hold.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

#include "testsupport/test_environment.h"

namespace testsupport {
namespace {

// One statement through a fresh connection that does not wait; the first
// column of its last row goes to *value.
int once(const QString& path, const char* sql, QString* value = nullptr,
         int flags = SQLITE_OPEN_READWRITE) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
  const auto keep = [](void* out, int, char** columns, char**) {
    *static_cast<QString*>(out) = QString::fromUtf8(columns[0]);
    return 0;
  };
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql, value ? +keep : nullptr, value, nullptr);
  sqlite3_close(db);
  return rc;
}

QString makeFile() {
  const QString path = makeScratchDir("hold") + "/held.db";
  EXPECT_EQ(once(path, "CREATE TABLE t(x); INSERT INTO t VALUES (1)", nullptr,
                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE),
            SQLITE_OK);
  return path;
}

constexpr const char* kRead = "SELECT count(*) FROM t";
constexpr const char* kWrite = "UPDATE t SET x = x + 1";

TEST(OtherProgramHold, AnExclusiveHoldKeepsReadsAndWritesOutUntilReleased) {
  const QString path = makeFile();
  OtherProgramHold other(path);
  ASSERT_TRUE(other.held()) << other.output().toStdString();
  EXPECT_EQ(once(path, kRead), SQLITE_BUSY);
  EXPECT_EQ(once(path, kWrite), SQLITE_BUSY);
  {
    // A second program cannot take what the first holds, and says so.
    OtherProgramHold second(path);
    EXPECT_FALSE(second.held());
  }
  other.release();
  EXPECT_FALSE(other.held());
  EXPECT_EQ(once(path, kRead), SQLITE_OK);
  EXPECT_EQ(once(path, kWrite), SQLITE_OK);
}

TEST(OtherProgramHold, AWriteLetsReadsThroughAndCommitsWhatItRan) {
  const QString path = makeFile();
  OtherProgramHold other(path, OtherProgramHold::Hold::Write);
  ASSERT_TRUE(other.held()) << other.output().toStdString();
  EXPECT_TRUE(other.run("UPDATE t SET x = 41"));
  EXPECT_EQ(once(path, kRead), SQLITE_OK);
  EXPECT_EQ(once(path, kWrite), SQLITE_BUSY);
  EXPECT_TRUE(other.release());
  QString x;
  EXPECT_EQ(once(path, "SELECT x FROM t", &x), SQLITE_OK);
  EXPECT_EQ(x, "41");
}

TEST(OtherProgramHold, AFileThatCannotBeHeldSaysSo) {
  OtherProgramHold other(makeScratchDir("hold") + "/no/such/folder/x.db");
  EXPECT_FALSE(other.held());
}

}  // namespace
}  // namespace testsupport
