// Merging a folder's documents (about 2,000 rows, multipage ones over two
// sub databases) into one and splitting it again, killed with SIGKILL at
// seeded random moments and right before or after a commit: afterwards the
// archive must be sound (archive_invariants.h) and its documents as before,
// merged into one, or all single pages; never anything in between. The
// seed is printed; set SORTAVO_CRASH_SEED to repeat a run.

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

#include "database/dao_session.h"
#include "database/document_kind.h"
#include "database/state/database_globals.h"
#include "database/store_transaction.h"
#include "editing/archive_invariants.h"
#include "editing/merge_pages.h"
#include "editing/merge_test_archive.h"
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
// it; a run after a kill goes on from what it finds. With
// SORTAVO_CRASH_STOP = n it stops at the nth step around a commit (odd:
// before it, even: after it) and waits to be killed.
TEST(MergeCrash, DISABLED_Child) {
  const QString mainPath = qEnvironmentVariable("SORTAVO_CRASH_ARCHIVE");
  ASSERT_EQ(DAOImpl::DBOpen(mainPath, false, false, mergetest::MergeArchiveConnect()), 0);
  const int stopAt = qEnvironmentVariableIntValue("SORTAVO_CRASH_STOP");
  int steps = 0;
  database::SetStoreStepHook([&](database::StoreStep, const QString&) {
    if (++steps != stopAt) return;
    std::printf("STOPPED\n");
    std::fflush(stdout);
    QThread::sleep(60);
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
  std::fflush(stdout);
  database::SetStoreStepHook({});
  DAOImpl::DBClose();
}

class Child : public testsupport::TestChild {
 public:
  Child(const MergeArchive& a, int stopAt)
      : TestChild(thisProgram(), testArguments("MergeCrash.DISABLED_Child"), environment(a, stopAt)) {}

 private:
  static QProcessEnvironment environment(const MergeArchive& a, int stopAt) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SORTAVO_CRASH_ARCHIVE", a.mainPath);
    env.insert("SORTAVO_CRASH_FOLDER", QString::number(a.folder));
    env.insert("SORTAVO_CRASH_STOP", QString::number(stopAt));
    return env;
  }
};

std::string Problems(const MergeArchive& a, const archivecheck::Snapshot& before) {
  return archivecheck::Check(a.mainPath, before, QSet<qint32>(a.rows.begin(), a.rows.end())).join("\n").toStdString();
}

TEST(MergeCrash, KilledAnywhereEveryDocumentStaysWhole) {
  const quint32 seed = testsupport::crashSeed();
  RecordProperty("seed", std::to_string(seed));
  QRandomGenerator random(seed);
  QElapsedTimer clock;
  clock.start();

  // An undisturbed run, which also gives the time a run takes.
  const MergeArchive whole = BuildMergeArchive(testsupport::makeScratchDir("whole"), kRows);
  const archivecheck::Snapshot wholeBefore = archivecheck::Take(whole.mainPath);
  const QHash<qint32, RowState> wholeRows = ReadRows(whole.mainPath, whole.folder);
  QElapsedTimer runTime;
  runTime.start();
  {
    Child child(whole, 0);
    ASSERT_TRUE(child.waitFinished(120000, false));
    const QStringList lines = child.lines();
    ASSERT_TRUE(lines.contains("end split")) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.contains(QString("start merge: %1 documents, %2 rows").arg(whole.documents.size()).arg(kRows)))
        << lines.join("\n").toStdString();
  }
  const qint64 runMs = std::max<qint64>(runTime.elapsed(), 200);
  EXPECT_EQ(Problems(whole, wholeBefore), "");
  EXPECT_EQ(Classify(whole, wholeRows), Outcome::AllSingle);

  int kills = 0, stops = 0;
  QSet<Outcome> seen;
  constexpr int kRounds = 3;
  for (int round = 0; round < kRounds; ++round) {
    const MergeArchive a = BuildMergeArchive(testsupport::makeScratchDir("round"), kRows);
    const archivecheck::Snapshot before = archivecheck::Take(a.mainPath);
    const QHash<qint32, RowState> rows = ReadRows(a.mainPath, a.folder);
    for (int k = 0; k < 4; ++k) {
      const bool atCommit = k % 2 == 1;
      const int stopAt = atCommit ? 1 + int(random.bounded(4)) : 0;
      const int delayMs = int(random.bounded(quint32(runMs)));
      SCOPED_TRACE(QString("round %1 kill %2 %3")
                       .arg(round)
                       .arg(k)
                       .arg(atCommit ? QString("at commit step %1").arg(stopAt) : QString("after %1 ms").arg(delayMs))
                       .toStdString());
      Child child(a, stopAt);
      if (atCommit) {
        if (child.waitLine("STOPPED", 60000, false)) ++stops;
      } else {
        QElapsedTimer since;
        since.start();
        while (child.running() && since.elapsed() < delayMs) QThread::usleep(200);
      }
      if (child.running()) ++kills;
      child.kill();
      EXPECT_EQ(Problems(a, before), "");
      const Outcome o = Classify(a, rows);
      seen << o;
      EXPECT_NE(o, Outcome::Between) << Describe(o);
    }
  }
  std::printf("crash test: seed %u, %d kills (%d at a commit), %lld outcomes, run %lld ms, %.1f s\n", seed, kills,
              stops, static_cast<long long>(seen.size()), runMs, double(clock.elapsed()) / 1000.0);
  EXPECT_GT(stops, 0);
  EXPECT_GT(kills, 0);
}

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
