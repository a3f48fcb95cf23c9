// The crash tests' stop at a chosen file change: a child writing a table in
// one transaction stops exactly there, is killed, and leaves the database
// sound with none or all of the rows; the count of changes is the same on
// every run.

#include "testsupport/crash_stop.h"

#include <sqlite3.h>

#include <QFile>
#include <QRandomGenerator>
#include <cstdio>
#include <gtest/gtest.h>

#include "testsupport/test_child.h"
#include "testsupport/test_environment.h"

namespace {

constexpr int kRows = 300;

void exec(sqlite3* db, const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

// Fills CRASH_STOP_DB in one transaction, stopping at change
// CRASH_STOP_AT (0: never), and prints the changes counted.
TEST(CrashStop, DISABLED_Child) {
  testsupport::stopAtFileChange(qEnvironmentVariableIntValue("CRASH_STOP_AT"));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(qEnvironmentVariable("CRASH_STOP_DB")).constData(), &db), SQLITE_OK);
  exec(db, "PRAGMA journal_mode=DELETE; PRAGMA cache_size=10");
  exec(db, "BEGIN");
  for (int i = 0; i < kRows; ++i)
    exec(db, QString("INSERT INTO T (N, S) VALUES (%1, hex(randomblob(400)))").arg(i).toUtf8().constData());
  exec(db, "COMMIT");
  sqlite3_close(db);
  std::printf("file changes: %lld\n", testsupport::fileChanges());
  std::fflush(stdout);
}

QString makeDatabase() {
  const QString path = testsupport::makeScratchDir("crashstop") + "/t.db";
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
  exec(db, "CREATE TABLE T (N INTEGER PRIMARY KEY, S TEXT)");
  sqlite3_close(db);
  return path;
}

QProcessEnvironment environment(const QString& path, long long stopAt) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("CRASH_STOP_DB", path);
  env.insert("CRASH_STOP_AT", QString::number(stopAt));
  return env;
}

long long countedRun() {
  testsupport::TestChild child(testsupport::TestChild::thisProgram(),
                               testsupport::TestChild::testArguments("CrashStop.DISABLED_Child"),
                               environment(makeDatabase(), 0));
  EXPECT_TRUE(child.waitFinished(120000, false));
  const std::optional<QString> changes = child.waitLine("file changes: ", 1000, false);
  return changes ? changes->toLongLong() : -1;
}

// "ok" and the row count, or the error.
QString state(const QString& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) return "cannot open";
  QString out;
  sqlite3_stmt* st = nullptr;
  for (const char* sql : {"PRAGMA integrity_check", "SELECT COUNT(*) FROM T"}) {
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK || sqlite3_step(st) != SQLITE_ROW) {
      out += QString(" error: ") + sqlite3_errmsg(db);
    } else {
      out += " " + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out.trimmed();
}

TEST(CrashStop, StopsAtTheChosenChangeAndTheKillLeavesNoneOrAll) {
  const long long changes = countedRun();
  ASSERT_GT(changes, 10);
  EXPECT_EQ(countedRun(), changes);

  const quint32 seed = testsupport::crashSeed();
  QRandomGenerator random(seed);
  // The first and the last change, and a few between.
  QList<long long> stops{1, changes};
  for (int i = 0; i < 4; ++i) stops << 1 + qint64(random.bounded(quint32(changes)));
  for (long long stopAt : stops) {
    SCOPED_TRACE("stop at change " + std::to_string(stopAt) + " of " + std::to_string(changes));
    const QString path = makeDatabase();
    testsupport::TestChild child(testsupport::TestChild::thisProgram(),
                                 testsupport::TestChild::testArguments("CrashStop.DISABLED_Child"),
                                 environment(path, stopAt));
    ASSERT_TRUE(child.waitLine("STOPPED", 120000, false)) << child.lines().join("\n").toStdString();
    EXPECT_TRUE(child.running());
    child.kill();
    EXPECT_FALSE(child.lines().contains("file changes: " + QString::number(changes)));
    const QString after = state(path);
    EXPECT_TRUE(after == "ok 0" || after == QString("ok %1").arg(kRows)) << after.toStdString();
  }
}

}  // namespace
