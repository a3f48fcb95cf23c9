// The other program's hold: while it lives no connection of this process
// can read the file; once released, reads work again.

#include "testsupport/other_program_hold.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

#include "testsupport/test_environment.h"

namespace {

// The result of one read through a fresh connection that does not wait.
int readOnce(const QString& path) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "SELECT count(*) FROM t", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc;
}

TEST(OtherProgramHold, NoReadGetsThroughUntilItIsReleased) {
  const QString path = testsupport::makeScratchDir("hold") + "/held.db";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  ASSERT_EQ(readOnce(path), SQLITE_OK);
  testsupport::OtherProgramHold other(path);
  ASSERT_TRUE(other.held()) << other.errors().toStdString();
  EXPECT_EQ(readOnce(path), SQLITE_BUSY);
  other.release();
  EXPECT_FALSE(other.held());
  EXPECT_EQ(readOnce(path), SQLITE_OK);
}

TEST(OtherProgramHold, AFileThatCannotBeHeldSaysSo) {
  testsupport::OtherProgramHold other(testsupport::makeScratchDir("hold") + "/no/such/folder/x.db");
  EXPECT_FALSE(other.held());
}

}  // namespace
