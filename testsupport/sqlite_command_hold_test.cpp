#include "testsupport/sqlite_command_hold.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

#include "testsupport/test_environment.h"

namespace testsupport {
namespace {

// Whether this process may take the file's write lock now, without waiting.
int tryWrite(const QString& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE; COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return rc;
}

TEST(SqliteCommandHold, HoldsTheFileUntilReleasedAndFailsOnAHeldOne) {
  const QString path = makeScratchDir("hold") + "/file.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  SqliteCommandHold hold(path);
  ASSERT_TRUE(hold.held()) << hold.output().toStdString();
  EXPECT_EQ(tryWrite(path), SQLITE_BUSY);
  {
    // A second program cannot take what the first holds, and says so.
    SqliteCommandHold second(path);
    EXPECT_FALSE(second.held());
  }
  EXPECT_EQ(tryWrite(path), SQLITE_BUSY);
  hold.release();
  EXPECT_FALSE(hold.held());
  EXPECT_EQ(tryWrite(path), SQLITE_OK);
}

}  // namespace
}  // namespace testsupport
