/*
 * Tests the start-up helpers against real files, settings, processes and captured log text. The
 * crash-marker tests check first the pure evaluation and then its stored effect, and the
 * install-log tests compare the file's bytes before and after. The single-instance tests run this
 * same binary again as a child that holds the lock, so that the holder can be killed. Tests that
 * touch files work in scratch folders, and log captures are scoped so that each sees only the
 * calls made while it lives.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdlib>
#include <thread>

#include "foundations/program_state/prog_state.h"
#include "foundations/registry.h"
#include "foundations/test_colour_log.h"
#include "foundations/test_log.h"
#include "platform/dao/test_lock_wait_bounds.h"
#include "shell/startup/install_log.h"
#include "shell/startup/log_header.h"
#include "shell/startup/single_instance.h"
#include "shell/startup/write_wait_setting.h"
#include "testsupport/scoped_variable.h"
#include "testsupport/test_environment.h"

namespace {

// The marker's effect on TwainFlags and its log line, for every state.
TEST(ProgState, EvaluationTable) {
  struct Case {
    std::int64_t progState;
    std::int32_t flagsBefore, flagsAfter;
    const char* line;
  };
  // State 1 adds 2 to the flags, or 4 when the 2 is already there: 16 becomes 18, and 18 becomes
  // 22. State 2 adds 8 and state 3 adds 2. Any other number leaves the flags alone, and 65537 is
  // listed because its low 16 bits are 1.
  const Case cases[] = {
      {0, 16, 16, ""},
      {1, 16, 18, "Sortavo did not finish the last scan session: switching to safe mode"},
      {1, 18, 22, "Sortavo did not finish the last scan session: switching to safe mode"},
      {2, 16, 24, "Sortavo was unable to initialize TWAIN: TWAIN_FLAG_NOINIT has been set!"},
      {3, 16, 18, "Sortavo did not end correctly: switching to safe mode"},
      {7, 16, 16, "Unknown ProgState value!"},
      {-1, 16, 16, "Unknown ProgState value!"},
      {65537, 16, 16, "Unknown ProgState value!"},  // beyond 16 bits: not 1
  };
  for (const Case& c : cases) {
    const auto outcome = User::EvaluateProgState(c.progState, c.flagsBefore);
    EXPECT_EQ(outcome.twainFlags, c.flagsAfter) << c.progState;
    EXPECT_STREQ(outcome.logLine, c.line) << c.progState;
  }
}

TEST(ProgState, CheckWritesFlagsAndResetsTheMarker) {
  const QString key = Registry::kSettingsKey;
  // Missing values: written with their defaults, nothing changed.
  User::CheckProgState();
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, key, "ProgState"), 0);
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, key, "TwainFlags"), 16);
  // Two crashes in a scan escalate.
  User::SetProgState(1);
  User::CheckProgState();
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, key, "TwainFlags"), 18);
  User::SetProgState(1);
  User::CheckProgState();
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, key, "TwainFlags"), 22);
  EXPECT_EQ(Registry::GetDWORD(HKEY_CURRENT_USER, key, "ProgState"), 0);
}

// A file that cannot be opened reads as empty, so comparing with an empty array would not tell a
// missing file from an empty one.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs that; a failure leaves only this helper, and the calling
// test goes on. The file is closed, and so flushed, on return.
void writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

TEST(FixInstallLog, DropsLinesNamingProtectedFiles) {
  const QString dir = testsupport::makeScratchDir("install");
  // Three of the five lines must go, one of them naming the scanbase in capitals. The last line
  // holds bytes that are not valid UTF-8, so it survives unchanged only if the lines are copied as
  // bytes.
  writeAll(dir + "/Install.log",
           "File Copy: C:\\Sortavo\\Scanbases\\SCANBASE30.dat\r\n"
           "File Copy: C:\\Windows\\twain_32\\driver.ds\r\n"
           "File Copy: C:\\Sortavo\\Readme.txt\r\n"
           "Registry: twunk_16\r\n"
           "\xff\xfe binary \x01\r\n");
  TestLog log;
  User::FixInstallLog(dir);
  EXPECT_EQ(readAll(dir + "/Install.log"),
            QByteArray("File Copy: C:\\Sortavo\\Readme.txt\r\n\xff\xfe binary \x01\r\n"));
  EXPECT_FALSE(QFile::exists(dir + "/Install.tmp"));
  const QString text = log.text();
  EXPECT_TRUE(text.startsWith("Ensure no scanbase uninstall: \r\n")) << text.toStdString();
  EXPECT_EQ(text.count(" was ignored."), 3);
  EXPECT_TRUE(text.endsWith("done!\r\n"));
}

TEST(FixInstallLog, MissingLogAndBlockedCopyLeaveEverythingAsItWas) {
  const QString dir = testsupport::makeScratchDir("install");
  {
    TestLog log;
    User::FixInstallLog(dir);
    EXPECT_TRUE(log.text().contains("file not found!"));
  }
  // A folder named Install.tmp in the way: the log keeps every line.
  const QByteArray original = "a scanbase30 line\r\nkeep\r\n";
  // The first line is one that would normally be dropped, so an unchanged file proves that the
  // rewrite was given up, not that there was nothing to remove.
  writeAll(dir + "/Install.log", original);
  ASSERT_TRUE(QDir(dir).mkdir("Install.tmp"));
  User::FixInstallLog(dir);
  EXPECT_EQ(readAll(dir + "/Install.log"), original);
  // A link at Install.tmp is replaced, never written through.
  ASSERT_TRUE(QDir(dir).rmdir("Install.tmp"));
  const QString victim = dir + "/victim.txt";
  writeAll(victim, "untouched");
  // With the folder gone the rewrite can succeed: the scanbase30 line disappears from the log
  // while the link's target keeps its text.
  ASSERT_TRUE(QFile::link(victim, dir + "/Install.tmp"));
  User::FixInstallLog(dir);
  EXPECT_EQ(readAll(victim), QByteArray("untouched"));
  EXPECT_EQ(readAll(dir + "/Install.log"), QByteArray("keep\r\n"));
}

TEST(LogHeader, FreeSpaceCompletesTheDriveLineOnlyWhenKnown) {
  {
    TestLog log;
    // 3 GiB is 3 * 1024 = 3,072 MB; the 5 extra bytes check that the figure is cut to whole
    // megabytes.
    shell::WriteLogHeader("/", 3LL * 1024 * 1024 * 1024 + 5);
    const QStringList lines = log.text().split("\r\n");
    // Stops here if lines are missing, since the indexing below would run past the list. Nine
    // lines that each end in CRLF split into ten parts, the last one empty.
    ASSERT_GE(lines.size(), 10);
    EXPECT_TRUE(lines[0].startsWith("Sortavo Version 5.0.4 Launched ")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "");
    EXPECT_TRUE(lines[2].startsWith("CPU Type: "));
    EXPECT_TRUE(lines[3].startsWith("Operating system: "));
    EXPECT_TRUE(lines[7].startsWith("Free virtual memory: "));
    EXPECT_TRUE(lines[8].startsWith("Sortavo is located on drive / ["));
    EXPECT_TRUE(lines[8].endsWith("] 3,072 MB Available")) << lines[8].toStdString();
  }
  {
    TestLog log;
    shell::WriteLogHeader("/", -1);
    // The drive line was left without its line end, so this text must land directly behind the
    // closing bracket.
    User::WriteLog("next", true, LOG_INFO);
    EXPECT_TRUE(log.text().endsWith("] next\r\n")) << log.text().toStdString();
  }
}

// Holds the lock in a child until its standard input closes.
TEST(SingleInstance, DISABLED_HoldLock) {
  // The DISABLED_ prefix keeps this out of normal runs; the next test starts it by name and passes
  // the folder in LOCK_DIR.
  shell::SingleInstanceLock lock("sortavo_test", qEnvironmentVariable("LOCK_DIR"));
  ASSERT_TRUE(lock.held());
  std::printf("HELD\n");
  // Output to a pipe is buffered, so without the flush the parent would wait for HELD in vain.
  std::fflush(stdout);
  char c;
  // Blocks while the parent keeps the pipe open; end of input makes fread return 0 and ends the
  // test, which releases the lock.
  while (std::fread(&c, 1, 1, stdin) == 1) {
  }
}

TEST(SingleInstance, SecondHolderIsRefusedUntilTheFirstEnds) {
  const QString dir = testsupport::makeScratchDir("lock");
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LOCK_DIR", dir);
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=SingleInstance.DISABLED_HoldLock", "--gtest_also_run_disabled_tests"});
  ASSERT_TRUE(child.waitForStarted());
  // The test framework prints lines of its own before HELD, so reading goes on until the word
  // appears. A child that stays silent for 10 seconds fails the test.
  while (!child.readAllStandardOutput().contains("HELD")) {
    ASSERT_TRUE(child.waitForReadyRead(10000));
  }
  {
    shell::SingleInstanceLock second("sortavo_test", dir);
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(second.anotherInstanceRuns());
    // Another program's lock is its own.
    EXPECT_TRUE(shell::SingleInstanceLock("sortavo_other", dir).held());
  }
  // A killed process runs no destructor, so only the kernel can release the lock. Waiting for its
  // end matters: before that, the next attempt could still be refused.
  child.kill();  // a crashed holder
  child.waitForFinished();
  shell::SingleInstanceLock after("sortavo_test", dir);
  EXPECT_TRUE(after.held());
  EXPECT_FALSE(after.anotherInstanceRuns());
}

TEST(SingleInstance, UnusableLockPlaceDoesNotStopTheProgram) {
  const QString dir = testsupport::makeScratchDir("lock");
  // The lock's name is a link to nothing. O_NOFOLLOW makes the open fail, so flock is never
  // reached and neither flag reports a holder.
  ASSERT_TRUE(QFile::link(dir + "/nowhere", dir + "/sortavo_test.lock"));
  shell::SingleInstanceLock lock("sortavo_test", dir);
  EXPECT_FALSE(lock.held());
  EXPECT_FALSE(lock.anotherInstanceRuns());
}

// A SORTAVO_WRITE_WAIT_MS the program cannot use is ignored, and the log
// says so in red with the wait kept; a usable or missing one logs nothing.
TEST(WriteWait, AnUnusableValueIsLoggedWithTheWaitKept) {
  const testsupport::ScopedVariable variable("SORTAVO_WRITE_WAIT_MS");
  struct Case {
    const char* value;  // nullptr: unset
    const char* line;   // nullptr: none
  };
  const Case cases[] = {
      {"-5",
       "SORTAVO_WRITE_WAIT_MS \"-5\" is not a number of milliseconds from 0 to 2147483647 "
       "and is ignored: a write waits 120000 ms for another program."},
      {"abc",
       "SORTAVO_WRITE_WAIT_MS \"abc\" is not a number of milliseconds from 0 to 2147483647 "
       "and is ignored: a write waits 120000 ms for another program."},
      {"99999999999",
       "SORTAVO_WRITE_WAIT_MS \"99999999999\" is not a number of milliseconds from 0 "
       "to 2147483647 and is ignored: a write waits 120000 ms for another program."},
      {"8000", nullptr},
      {nullptr, nullptr},
  };
  // Fixes the waits so that the expected 120000 ms does not depend on the surroundings; the read
  // wait differs, so using it by mistake would show.
  const daotest::ScopedLockWaitBounds bounds({.readMs = 4000, .writeMs = 120000});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    variable.set(c.value);
    // A new capture for each case keeps the line count below to that case alone.
    ColourLog log;
    shell::LogUnusableWriteWait();
    if (c.line) {
      EXPECT_TRUE(log.has(QString::fromUtf8(c.line), LOG_ERROR))
          << log.lines().value(0).first.toStdString();
      EXPECT_EQ(log.lines().size(), 1);
    } else {
      EXPECT_TRUE(log.lines().isEmpty());
    }
  }
}

}  // namespace
