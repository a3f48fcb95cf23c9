// The trial open against a file another process holds.

#include "database/database_lock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include "database/archive_passwords.h"
#include "platform/dao/database.h"
#include "testsupport/test_environment.h"

namespace {

// A failed open is recorded as a test failure, but the path is returned all the same.
QString makeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
  return path;
}

// Holds the database named by LOCK_DB exclusively until its input closes.
TEST(LockHolder, DISABLED_HoldExclusively) {
  // Runs in a second process started by the test below, which hands over the path in the
  // environment. The DISABLED_ prefix keeps it out of ordinary runs, where nobody would close its
  // input.
  dao::Database db = dao::Database::open(qEnvironmentVariable("LOCK_DB"), true, false,
                                         archive::connectString(archive::PasswordRole::Version5));
  // Printed after the open, so a parent that reads this word knows the file is already held.
  std::printf("HELD\n");
  // Output to a pipe is buffered; without the flush the parent would wait for a word still sitting
  // in this process.
  std::fflush(stdout);
  char c = 0;
  // The loop ends at end of input, and db stays in scope until then, which is what keeps the hold.
  while (std::fread(&c, 1, 1, stdin) == 1) {
  }
}

TEST(IsDatabaseLocked, TrueOnlyWhileAnotherProcessHoldsTheFile) {
  const QString dir = testsupport::makeScratchDir("lock");
  const QString path = dir + "/archive.dat";
  // Closed at once, so that this process has no connection of its own when the lock is tested.
  dao::Database::create(path, archive::connectString(archive::PasswordRole::Version5)).close();
  EXPECT_FALSE(SysOperations::IsDatabaseLocked(path));

  QProcess holder;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LOCK_DB", path);
  holder.setProcessEnvironment(env);
  holder.start(QCoreApplication::applicationFilePath(),
               {"--gtest_filter=LockHolder.DISABLED_HoldExclusively", "--gtest_also_run_disabled_tests"});
  ASSERT_TRUE(holder.waitForStarted());
  // The output may arrive in pieces, so it is collected until the whole word is there; a wait of
  // 30 seconds without output ends the loop and fails the assertion.
  QByteArray out;
  while (!out.contains("HELD") && holder.waitForReadyRead(30000)) out += holder.readAllStandardOutput();
  ASSERT_TRUE(out.contains("HELD")) << out.toStdString();
  EXPECT_TRUE(SysOperations::IsDatabaseLocked(path));
  // Closing the pipe ends the helper's read loop, so it exits normally and releases the file.
  holder.closeWriteChannel();
  ASSERT_TRUE(holder.waitForFinished(30000));
  EXPECT_EQ(holder.exitCode(), 0);
  EXPECT_FALSE(SysOperations::IsDatabaseLocked(path));

  // Another password, a missing file and garbage are not "locked".
  const QString other = dir + "/other.dat";
  dao::Database::create(other, ";PWD=another").close();
  EXPECT_FALSE(SysOperations::IsDatabaseLocked(other));
  EXPECT_FALSE(SysOperations::IsDatabaseLocked(dir + "/missing.dat"));
  EXPECT_FALSE(SysOperations::IsDatabaseLocked(makeFile(dir + "/garbage.dat", QByteArray(4096, 'x'))));
  EXPECT_FALSE(SysOperations::IsDatabaseLocked(""));
}

}  // namespace
