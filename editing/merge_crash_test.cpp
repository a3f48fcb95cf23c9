// Merging a folder's documents (about 2,000 rows, multipage ones over two
// sub databases) into one and splitting it again, killed with SIGKILL at
// seeded places: between two writes to the files anywhere in the work, and
// right before or after a commit. Each kill hits a fresh archive, where the
// child has the whole merge and split before it; afterwards the archive must
// be sound (archive_invariants.h) and its documents as before, merged into
// one, or all single pages, never anything in between; a run after the kill
// then finishes the work. The seed is printed; set SORTAVO_CRASH_SEED to
// repeat a run.

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <gtest/gtest.h>

#include "database/dao_session.h"
#include "database/document_kind.h"
#include "database/store_transaction.h"
#include "editing/archive_invariants.h"
#include "editing/merge_pages.h"
#include "editing/merge_test_archive.h"
#include "foundations/program_state/database_globals.h"
#include "testsupport/crash_stop.h"
#include "testsupport/test_child.h"
#include "testsupport/test_environment.h"

namespace {

using mergetest::BuildMergeArchive;
using mergetest::MergeArchive;

constexpr int kRows = 2000;
const char* const kMergedName = "Merged";

struct RowState {
  QVariant name, template1, parent;
  qint32 page = 0;
  bool operator==(const RowState&) const = default;
};

QHash<qint32, RowState> ReadRows(const QString& mainPath, qint32 folder) {
  dao::Database main = dao::Database::open(mainPath, false, false, mergetest::MergeArchiveConnect());
  QHash<qint32, RowState> rows;
  dao::Recordset rs = main.openRecordset("SELECT ID, NAME, TEMPLATE1, PARENT, PAGE FROM FOLDERS WHERE PARENT = ?1",
                                         {folder});
  for (; !rs.eof(); rs.moveNext())
    rows.insert(rs.value("ID").toInt(), {rs.value("NAME"), rs.value("TEMPLATE1"), rs.value("PARENT"),
                                         rs.value("PAGE").toInt()});
  return rows;
}

enum class Outcome { AsBefore, Merged, AllSingle, Between };

const char* Describe(Outcome o) {
  switch (o) {
    case Outcome::AsBefore: return "as before";
    case Outcome::Merged: return "merged";
    case Outcome::AllSingle: return "all single";
    default: return "between";
  }
}

Outcome Classify(const MergeArchive& a, const QHash<qint32, RowState>& before) {
  const QHash<qint32, RowState> now = ReadRows(a.mainPath, a.folder);
  if (now.size() != before.size()) return Outcome::Between;
  if (now == before) return Outcome::AsBefore;
  const qint32 head = a.documents.first();
  bool merged = now.value(head).template1.toString().startsWith("MP") &&
                now.value(head).name.toString() == kMergedName;
  bool single = true;
  QList<qint32> pages;
  for (auto it = now.begin(); it != now.end(); ++it) {
    const RowState& r = it.value();
    if (!r.template1.isNull() || r.page != 1) single = false;
    if (it.key() != head && r.template1.toString() != archive::multipageFollowTemplate(head)) merged = false;
    pages << r.page;
  }
  std::sort(pages.begin(), pages.end());
  for (int i = 0; i < pages.size(); ++i)
    if (pages[i] != i + 1) merged = false;
  if (merged) return Outcome::Merged;
  return single ? Outcome::AllSingle : Outcome::Between;
}

// The child: merges the folder's documents into its first one, then splits
// it; a run after a kill goes on from what it finds. It stops and waits to
// be killed at the nth change to a file (SORTAVO_CRASH_CHANGE = n) or at the
// nth step around a commit (SORTAVO_CRASH_STOP = n; odd: before it, even:
// after it). At the end it prints how many of each it went through.
TEST(MergeCrash, DISABLED_Child) {
  testsupport::stopAtFileChange(qEnvironmentVariableIntValue("SORTAVO_CRASH_CHANGE"));
  const QString mainPath = qEnvironmentVariable("SORTAVO_CRASH_ARCHIVE");
  ASSERT_EQ(DAOImpl::DBOpen(mainPath, false, false, mergetest::MergeArchiveConnect()), 0);
  const int stopAt = qEnvironmentVariableIntValue("SORTAVO_CRASH_STOP");
  int steps = 0;
  database::SetStoreStepHook([&](database::StoreStep, const QString&) {
    if (++steps == stopAt) testsupport::stopHere();
  });
  const qint32 folder = qEnvironmentVariableIntValue("SORTAVO_CRASH_FOLDER");
  QList<qint32> ids{0};
  bool multipage = false;
  qint32 rows = 0;
  {
    dao::Recordset rs = g_dbMain.openRecordset("SELECT ID, TEMPLATE1 FROM FOLDERS WHERE PARENT = ?1 ORDER BY ID",
                                               {folder});
    for (; !rs.eof(); rs.moveNext(), ++rows) {
      const archive::DocumentKind kind = archive::documentKind(rs.value("TEMPLATE1"));
      if (kind == archive::DocumentKind::MultipageFollow) continue;
      multipage = multipage || kind == archive::DocumentKind::MultipageHead;
      ids << rs.value("ID").toInt();
    }
  }
  qint32 head = ids.size() > 1 ? ids[1] : 0;
  if (ids.size() > 2 && multipage) {
    std::printf("start merge: %lld documents, %d rows\n", static_cast<long long>(ids.size() - 1), rows);
    std::fflush(stdout);
    head = editing::Merge(ids, folder, kMergedName);
  }
  if (ids.size() == 2 || (ids.size() > 2 && multipage)) {
    std::printf("start split\n");
    std::fflush(stdout);
    editing::Split(head);
  }
  std::printf("end split\n");
  database::SetStoreStepHook({});
  DAOImpl::DBClose();
  std::printf("steps: %d\nfile changes: %lld\n", steps, testsupport::fileChanges());
  std::fflush(stdout);
}

struct Stop {
  int step = 0;             // around a commit
  long long fileChange = 0;  // anywhere
};

class Child : public testsupport::TestChild {
 public:
  Child(const MergeArchive& a, Stop stop)
      : TestChild(thisProgram(), testArguments("MergeCrash.DISABLED_Child"), environment(a, stop)) {}

 private:
  static QProcessEnvironment environment(const MergeArchive& a, Stop stop) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SORTAVO_CRASH_ARCHIVE", a.mainPath);
    env.insert("SORTAVO_CRASH_FOLDER", QString::number(a.folder));
    env.insert("SORTAVO_CRASH_STOP", QString::number(stop.step));
    env.insert("SORTAVO_CRASH_CHANGE", QString::number(stop.fileChange));
    return env;
  }
};

std::string Problems(const MergeArchive& a, const archivecheck::Snapshot& before) {
  return archivecheck::Check(a.mainPath, before, QSet<qint32>(a.rows.begin(), a.rows.end())).join("\n").toStdString();
}

// A child run to its end; its output lines.
QStringList RunToEnd(const MergeArchive& a) {
  Child child(a, {});
  // A generous limit: a hang, not a slow machine, is what it catches.
  EXPECT_TRUE(child.waitFinished(240000, false));
  return child.lines();
}


// Where a case's children are killed: anywhere between two writes to the
// files, or right before or after a commit. Each is a case of its own, so
// that no case runs long.
enum class KillPlace { FileChange, CommitStep };
void PrintTo(KillPlace place, std::ostream* out) {
  *out << (place == KillPlace::CommitStep ? "around a commit" : "at a file change");
}

class MergeCrashKilled : public testing::TestWithParam<KillPlace> {};

TEST_P(MergeCrashKilled, EveryDocumentStaysWhole) {
  const KillPlace place = GetParam();
  const quint32 seed = testsupport::crashSeed();
  RecordProperty("seed", std::to_string(seed));
  QRandomGenerator random(seed);
  QElapsedTimer clock;
  clock.start();

  // An undisturbed run, which also counts the places a kill can hit. Every
  // later child starts on a fresh archive built alike, so it passes the same
  // places and each chosen stop is reached.
  const MergeArchive whole = BuildMergeArchive(testsupport::makeScratchDir("whole"), kRows);
  const archivecheck::Snapshot wholeBefore = archivecheck::Take(whole.mainPath);
  const QHash<qint32, RowState> wholeRows = ReadRows(whole.mainPath, whole.folder);
  const QStringList lines = RunToEnd(whole);
  ASSERT_TRUE(lines.contains("end split")) << lines.join("\n").toStdString();
  EXPECT_TRUE(lines.contains(QString("start merge: %1 documents, %2 rows").arg(whole.documents.size()).arg(kRows)))
      << lines.join("\n").toStdString();
  EXPECT_EQ(Problems(whole, wholeBefore), "");
  EXPECT_EQ(Classify(whole, wholeRows), Outcome::AllSingle);
  const long long steps = testsupport::PrintedCount(lines, "steps: ");
  const long long changes = testsupport::PrintedCount(lines, "file changes: ");
  // A merge and a split: at least a commit each, each with a step before and after.
  ASSERT_GE(steps, 4) << lines.join("\n").toStdString();
  ASSERT_GT(changes, steps) << lines.join("\n").toStdString();

  int kills = 0;
  QSet<Outcome> seen;
  constexpr int kKills = 6;
  for (int k = 0; k < kKills; ++k) {
    Stop stop;
    if (place == KillPlace::CommitStep)
      stop.step = 1 + int(random.bounded(quint32(steps)));
    else
      stop.fileChange = 1 + qint64(random.bounded(quint32(changes)));
    SCOPED_TRACE(QString("kill %1 %2")
                     .arg(k)
                     .arg(stop.step ? QString("at commit step %1 of %2").arg(stop.step).arg(steps)
                                    : QString("at file change %1 of %2").arg(stop.fileChange).arg(changes))
                     .toStdString());
    const MergeArchive a = BuildMergeArchive(testsupport::makeScratchDir("kill"), kRows);
    const archivecheck::Snapshot before = archivecheck::Take(a.mainPath);
    const QHash<qint32, RowState> rows = ReadRows(a.mainPath, a.folder);
    {
      Child child(a, stop);
      ASSERT_TRUE(child.waitLine("STOPPED", 240000, false)) << child.lines().join("\n").toStdString();
      ASSERT_TRUE(child.running());
      child.kill();
      ++kills;
    }
    EXPECT_EQ(Problems(a, before), "");
    const Outcome o = Classify(a, rows);
    seen << o;
    EXPECT_NE(o, Outcome::Between) << Describe(o);
    // A run after the kill takes up what it finds and ends with every page single.
    const QStringList after = RunToEnd(a);
    EXPECT_TRUE(after.contains("end split")) << after.join("\n").toStdString();
    EXPECT_EQ(Problems(a, before), "");
    EXPECT_EQ(Classify(a, rows), Outcome::AllSingle);
  }
  std::printf("crash test: seed %u, %d kills %s, %lld outcomes, %lld file changes, %lld steps, %.1f s\n", seed,
              kills, place == KillPlace::CommitStep ? "at a commit" : "at a file change",
              static_cast<long long>(seen.size()), changes, steps, double(clock.elapsed()) / 1000.0);
}

INSTANTIATE_TEST_SUITE_P(Kills, MergeCrashKilled, testing::Values(KillPlace::FileChange, KillPlace::CommitStep),
                         [](const testing::TestParamInfo<KillPlace>& info) {
                           return info.param == KillPlace::CommitStep ? "AroundACommit" : "AtAFileChange";
                         });

// The page counter runs out half-way through the merge: the documents
// merged so far are taken back with the rest.
TEST(MergeCrash, AMergeFailingHalfWayLeavesEveryDocumentWhole) {
  const MergeArchive a = BuildMergeArchive(testsupport::makeScratchDir("overflow"), kRows);
  ASSERT_FALSE(a.multipageHeads.isEmpty());
  ASSERT_EQ(a.multipageHeads.first(), a.documents.first());
  ASSERT_EQ(DAOImpl::DBOpen(a.mainPath, false, false, mergetest::MergeArchiveConnect()), 0);
  // The head's last page is numbered so that page 32768 falls half-way.
  g_dbMain.execute("UPDATE FOLDERS SET PAGE = ?1 WHERE TEMPLATE1 = ?2",
                   {32767 - kRows / 2, archive::multipageFollowTemplate(a.documents.first())});
  const archivecheck::Snapshot before = archivecheck::Take(a.mainPath);
  QList<qint32> ids{0};
  ids << a.documents;
  EXPECT_EQ(editing::Merge(ids, a.folder, kMergedName), -1);
  DAOImpl::DBClose();
  const archivecheck::Snapshot after = archivecheck::Take(a.mainPath);
  EXPECT_EQ(after.rows, before.rows);
  EXPECT_EQ(after.pictures, before.pictures);
}

}  // namespace
