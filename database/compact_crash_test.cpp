// Compaction and repair killed with SIGKILL between two writes to a
// database file, at a seeded place among all the run makes, and the moment
// a replacement appears beside a database file: afterwards every database
// opens with its password, passes SQLite's integrity check, holds no lock
// and keeps every page byte for byte. The seed is printed; set
// SORTAVO_CRASH_SEED to repeat a run.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

#include "database/compact_all.h"
#include "database/compact_test_archive.h"
#include "foundations/file_operations.h"
#include "foundations/program_state/database_globals.h"
#include "testsupport/crash_stop.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_child.h"
#include "testsupport/test_environment.h"

namespace {

// The child: one whole operation on the archive named in the environment,
// with the temporary folder shared by every child, answering Yes and OK.
// With SORTAVO_CRASH_CHANGE = n it stops at its nth change to a database
// file and waits to be killed; at the end it prints how many it made.
TEST(CompactCrash, DISABLED_Child) {
  testsupport::stopAtFileChange(qEnvironmentVariableIntValue("SORTAVO_CRASH_CHANGE"));
  const QString temp = qEnvironmentVariable("SORTAVO_CRASH_TEMP");
  ASSERT_FALSE(temp.isEmpty());
  qputenv("TMPDIR", QFile::encodeName(temp));
  ASSERT_EQ(FileOperations::GetTempDir(), temp);
  const QString mainPath = qEnvironmentVariable("SORTAVO_CRASH_ARCHIVE");
  dao::Database db = dao::Database::open(mainPath, false, false, testarchive::connect());
  g_sOpenDatabase = mainPath;
  User::CompactRepairHooks h;
  h.mainDatabase = [&] { return db; };
  h.deinitialise = [&] {
    db.close();
    db = dao::Database();
  };
  h.initialise = [&](const QString& path) { db = dao::Database::open(path, false, false, testarchive::connect()); };
  User::SetCompactRepairHooks(h);
  testsupport::MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::NoButton});
  User::CompactRepairDatabases(std::int16_t(qEnvironmentVariableIntValue("SORTAVO_CRASH_MODE")));
  ASSERT_FALSE(answerer.boxes().isEmpty());
  std::printf("CRASHCHILD result=%s\n",
              answerer.boxes().last().icon == QMessageBox::Information ? "information" : "warning");
  User::SetCompactRepairHooks({});
  db.close();
  std::printf("CRASHCHILD file changes: %lld\n", testsupport::fileChanges());
  std::fflush(stdout);
}

// The child, run by the shared harness.
class Child : public testsupport::TestChild {
 public:
  Child(const QString& archive, const QString& temp, int mode, long long stopAt = 0)
      : TestChild(thisProgram(), testArguments("CompactCrash.DISABLED_Child"),
                  environment(archive, temp, mode, stopAt)) {}
  QString finish() {
    // A generous limit: a hang, not a slow machine, is what it catches.
    waitFinished(240000, false);
    return lines().join("\n");
  }

 private:
  static QProcessEnvironment environment(const QString& archive, const QString& temp, int mode, long long stopAt) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SORTAVO_CRASH_ARCHIVE", archive);
    env.insert("SORTAVO_CRASH_TEMP", temp);
    env.insert("SORTAVO_CRASH_MODE", QString::number(mode));
    env.insert("SORTAVO_CRASH_CHANGE", QString::number(stopAt));
    return env;
  }
};

QStringList leftovers(const QString& folder) {
  return QDir(folder).entryList({"*.$$$"}, QDir::Files | QDir::Hidden | QDir::System);
}

TEST(CompactCrash, KilledAnywhereEveryFileStaysWhole) {
  const quint32 seed = testsupport::crashSeed();
  RecordProperty("seed", std::to_string(seed));
  QRandomGenerator random(seed);

  const testarchive::Archive a = testarchive::make(testsupport::makeScratchDir("archive"), 3, 300, 64, seed);
  const QString temp = testsupport::makeScratchDir("shared-temp");
  ASSERT_EQ(testarchive::check(a).join("\n").toStdString(), "");

  // Undisturbed runs of each operation count the changes it makes to the
  // files; the archive's contents stay the same whatever the kills leave
  // (compacted or not), so a later run makes as many.
  long long changes[2] = {0, 0};
  for (const int mode : {0, 1}) {
    for (int run = 0; run < 2; ++run) {
      Child child(a.mainPath, temp, mode);
      const QString output = child.finish();
      ASSERT_TRUE(output.contains("CRASHCHILD result=information")) << output.toStdString();
      const std::optional<QString> counted = child.waitLine("CRASHCHILD file changes: ", 1000, false);
      ASSERT_TRUE(counted) << output.toStdString();
      changes[mode] = run == 0 ? counted->toLongLong() : std::min(changes[mode], counted->toLongLong());
    }
    ASSERT_GT(changes[mode], 0);
  }
  ASSERT_EQ(testarchive::check(a).join("\n").toStdString(), "");

  QElapsedTimer clock;
  clock.start();
  int kills = 0, atReplacement = 0;
  constexpr int kRounds = 12;
  for (int round = 0; round < kRounds; ++round) {
    const int mode = round % 2;
    const bool onReplacement = (round / 2) % 2 == 0;
    // The replacement of the nth file of four, or a change among the run's.
    const int nth = 1 + int(random.bounded(4));
    const long long change = 1 + qint64(random.bounded(quint32(changes[mode])));
    SCOPED_TRACE(QString("round %1 mode %2 %3").arg(round).arg(mode)
                     .arg(onReplacement ? QString("replacement %1").arg(nth)
                                        : QString("file change %1 of %2").arg(change).arg(changes[mode]))
                     .toStdString());
    Child child(a.mainPath, temp, mode, onReplacement ? 0 : change);
    bool killed = false;
    if (onReplacement) {
      int seen = 0;
      bool wasThere = false;
      // Watches for the replacement while the child runs; the child's end
      // ends the watch, however long it takes.
      while (child.running()) {
        const bool there = !leftovers(a.folder).isEmpty();
        if (there && !wasThere && ++seen == nth) {
          child.kill();
          killed = true;
          ++atReplacement;
          break;
        }
        wasThere = there;
        QThread::usleep(200);
      }
    } else {
      killed = child.waitLine("STOPPED", 240000, false).has_value() && child.running();
      EXPECT_TRUE(killed) << child.lines().join("\n").toStdString();
      child.kill();
    }
    if (killed) ++kills;
    EXPECT_EQ(testarchive::check(a).join("\n").toStdString(), "");
  }
  // Undisturbed runs complete and leave nothing behind.
  for (const int mode : {0, 1}) {
    Child child(a.mainPath, temp, mode);
    const QString output = child.finish();
    EXPECT_TRUE(output.contains("CRASHCHILD result=information")) << output.toStdString();
    EXPECT_TRUE(leftovers(a.folder).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(temp + "/PICBCK.$$$"));
    // Each child's own folder went with it; those of killed children went
    // at the next child's start.
    EXPECT_EQ(QDir(temp).entryList({"sortavo-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_EQ(testarchive::check(a).join("\n").toStdString(), "");
  }
  std::printf("crash test: seed %u, %d rounds, %d kills (%d as a replacement appeared), %.1f s\n", seed,
              kRounds, kills, atReplacement, double(clock.elapsed()) / 1000.0);
  EXPECT_GT(kills, 0);
}

}  // namespace
