// Deleting a folder and removing pages, killed with SIGKILL at seeded
// places: between two writes to the files anywhere in the work, and right
// after a document's rows committed (before its pictures went). Each round
// kills several children in turn on one archive, each taking up where the
// last stopped; afterwards the archive must still be sound (see
// archive_invariants.h), and a run after the kills finishes the work. The
// seed is printed; set SORTAVO_CRASH_SEED to repeat a run.

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdio>
#include <string>
#include <gtest/gtest.h>

#include "database/archive_templates.h"
#include "database/compact_test_archive.h"
#include "database/dao_session.h"
#include "database/document_kind.h"
#include "database/sub_database.h"
#include "editing/archive_invariants.h"
#include "editing/delete_group.h"
#include "editing/delete_rows.h"
#include "editing/delete_walks.h"
#include "editing/remove_page.h"
#include "foundations/program_state/database_globals.h"
#include "testsupport/crash_stop.h"
#include "testsupport/test_child.h"
#include "testsupport/test_environment.h"

namespace {

struct Fixture {
  QString mainPath;
  qint32 deleteFolder = 0;
  qint32 pagesHead = 0;
  QSet<qint32> changeable;  // the folder's subtree and the paged document
};

qint32 LastId(dao::Database& db) { return db.openRecordset("SELECT MAX(ID) FROM FOLDERS").field(0).value().toInt(); }

// A folder of `documents` documents (a third multipage over both sub
// databases, some stored files) in two levels of subfolders, a folder kept
// aside, and a 50-page document.
Fixture Build(const QString& folder, int documents, quint32 seed) {
  Fixture f;
  f.mainPath = folder + "/Scan.dat";
  archive::writeTemplate(archive::Template::Folders, f.mainPath);
  dao::Database main = dao::Database::open(f.mainPath, false, false, testarchive::connect());
  QList<dao::Database> subs;
  for (int s = 1; s <= 2; ++s) {
    const QString path = archive::subDatabasePath(f.mainPath, s);
    archive::writeTemplate(archive::Template::Pictures, path);
    main.execute("INSERT INTO DATABASES (ID, [DATABASE]) VALUES (?1, ?2)", {s, path});
    subs << dao::Database::open(path, false, false, testarchive::connect());
    subs.back().beginTrans();
  }
  QRandomGenerator random(seed);
  main.beginTrans();
  auto row = [&](const QString& name, qint32 parent, bool isFolder, const QVariant& t1, int page, int sub) {
    main.execute("INSERT INTO FOLDERS (PARENT, ISFOLDER, NAME, TEMPLATE1, PAGE, DATABASEID) VALUES "
                 "(?1, ?2, ?3, ?4, ?5, ?6)",
                 {parent > 0 ? QVariant(parent) : QVariant(), isFolder, name, t1, page,
                  isFolder ? QVariant() : QVariant(sub)});
    const qint32 id = LastId(main);
    if (!isFolder) {
      QByteArray bytes(512 + int(random.bounded(1024)), Qt::Uninitialized);
      for (char& c : bytes) c = char(random.bounded(256));
      subs[sub - 1].execute("INSERT INTO PICTURES (ID, PICTURE) VALUES (?1, ?2)", {id, bytes});
    }
    return id;
  };
  auto document = [&](const QString& name, qint32 parent, int pages, bool track) {
    qint32 head = 0;
    for (int k = 1; k <= pages; ++k) {
      const QString pageName = QString("%1 - %2").arg(name).arg(k, 2, 10, QLatin1Char('0'));
      QVariant t1;
      if (pages > 1) t1 = k == 1 ? archive::multipageHeadTemplate(pageName) : archive::multipageFollowTemplate(head);
      const qint32 id = row(k == 1 ? name : pageName, parent, false, t1, k, 1 + (k - 1) % 2);
      if (k == 1) head = id;
      if (track) f.changeable << id;
    }
    return head;
  };
  f.deleteFolder = row("Delete", 0, true, {}, 0, 0);
  f.changeable << f.deleteFolder;
  QList<qint32> places{f.deleteFolder};
  for (int a = 0; a < 3; ++a) {
    const qint32 sub = row(QString("Sub %1").arg(a), f.deleteFolder, true, {}, 0, 0);
    f.changeable << sub;
    places << sub;
    for (int b = 0; b < 2; ++b) {
      const qint32 inner = row(QString("Sub %1.%2").arg(a).arg(b), sub, true, {}, 0, 0);
      f.changeable << inner;
      places << inner;
    }
  }
  for (int d = 0; d < documents; ++d) {
    const qint32 parent = places[d % places.size()];
    if (d % 7 == 3) {
      const qint32 id = row(QString("File %1").arg(d), parent, false, "FFSTR_PDF", 0, 1 + d % 2);
      f.changeable << id;
    } else {
      document(QString("Doc %1").arg(d), parent, d % 3 == 0 ? 2 + d % 4 : 1, true);
    }
  }
  const qint32 keep = row("Keep", 0, true, {}, 0, 0);
  for (int d = 0; d < documents / 10; ++d) document(QString("Kept %1").arg(d), keep, d % 2 ? 3 : 1, false);
  f.pagesHead = document("Pages", 0, 50, true);
  main.commitTrans();
  for (dao::Database& s : subs) s.commitTrans();
  return f;
}

constexpr int kDocuments = 300;
constexpr int kGroupDocuments = 40;

// The child: deletes the folder, then page 1 of the paged document again
// and again. It stops and waits to be killed at the nth change to a file
// (SORTAVO_CRASH_CHANGE = n) or after the nth commit of rows, before their
// pictures go (SORTAVO_CRASH_STOP = n). At the end it prints how many of
// each it went through.
TEST(DeleteCrash, DISABLED_Child) {
  testsupport::stopAtFileChange(qEnvironmentVariableIntValue("SORTAVO_CRASH_CHANGE"));
  const QString mainPath = qEnvironmentVariable("SORTAVO_CRASH_ARCHIVE");
  ASSERT_EQ(DAOImpl::DBOpen(mainPath, false, false, testarchive::connect()), 0);
  const int stopAt = qEnvironmentVariableIntValue("SORTAVO_CRASH_STOP");
  int commits = 0;
  editing::SetRowsCommittedHook([&] {
    if (++commits == stopAt) testsupport::stopHere();
  });
  const qint32 folder = qEnvironmentVariableIntValue("SORTAVO_CRASH_FOLDER");
  // Groups of a few dozen documents: the folder goes in several grouped
  // commits, and a kill can meet one half-written.
  editing::SetDeleteGroupLimits({kGroupDocuments, 1000000});
  std::printf("start delete\n");
  std::fflush(stdout);
  editing::DeleteFolderTree(folder, {});
  std::printf("delete commits: %d\ndelete file changes: %lld\n", commits, testsupport::fileChanges());
  std::printf("start pages\n");
  std::fflush(stdout);
  qint32 head = qEnvironmentVariableIntValue("SORTAVO_CRASH_HEAD");
  // A killed run may have promoted page 2 already: the head is whichever row is page 1 now.
  for (;;) {
    qint32 nId = head, nPage = 1;
    if (!editing::DBDeleteFromMultiPage(nId, nPage) || nPage == 0) break;
    head = nId;
  }
  std::printf("end pages\n");
  editing::SetRowsCommittedHook({});
  DAOImpl::DBClose();
  std::printf("commits: %d\nfile changes: %lld\n", commits, testsupport::fileChanges());
  std::fflush(stdout);
}

struct Stop {
  int commit = 0;            // right after a document's rows committed
  long long fileChange = 0;  // anywhere
};

class Child : public testsupport::TestChild {
 public:
  Child(const Fixture& f, qint32 head, Stop stop)
      : TestChild(thisProgram(), testArguments("DeleteCrash.DISABLED_Child"), environment(f, head, stop)) {}

 private:
  static QProcessEnvironment environment(const Fixture& f, qint32 head, Stop stop) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SORTAVO_CRASH_ARCHIVE", f.mainPath);
    env.insert("SORTAVO_CRASH_FOLDER", QString::number(f.deleteFolder));
    env.insert("SORTAVO_CRASH_HEAD", QString::number(head));
    env.insert("SORTAVO_CRASH_STOP", QString::number(stop.commit));
    env.insert("SORTAVO_CRASH_CHANGE", QString::number(stop.fileChange));
    return env;
  }
};

// The paged document's head after earlier kills: its page-1 row.
qint32 CurrentHead(const Fixture& f) {
  dao::Database main = dao::Database::open(f.mainPath, false, true, testarchive::connect());
  dao::Recordset rs = main.openRecordset("SELECT ID FROM FOLDERS WHERE NAME = 'Pages' AND PAGE = 1");
  return rs.eof() ? 0 : rs.field(0).value().toInt();
}

// A child run to its end on the archive as it is; its output lines.
QStringList RunToEnd(const Fixture& f) {
  Child child(f, CurrentHead(f), {});
  // A generous limit: a hang, not a slow machine, is what it catches.
  EXPECT_TRUE(child.waitFinished(240000, false));
  return child.lines();
}


// The rounds come in slices, a case each, so that no case runs long.
constexpr int kRounds = 4;
constexpr int kRoundsPerCase = 2;

class DeleteCrashKilled : public testing::TestWithParam<int> {};  // the slice's first round, from 0

TEST_P(DeleteCrashKilled, NothingIsLostOrBroken) {
  const int firstRound = GetParam();
  const quint32 seed = testsupport::crashSeed();
  RecordProperty("seed", std::to_string(seed));
  QRandomGenerator random(seed);
  QElapsedTimer clock;
  clock.start();

  // An undisturbed run, which also counts the places a kill can hit. Each
  // round's archive is built alike (the same seed).
  auto build = [&](const QString& hint) { return Build(testsupport::makeScratchDir(hint), kDocuments, seed); };
  const Fixture whole = build("whole");
  const archivecheck::Snapshot wholeBefore = archivecheck::Take(whole.mainPath);
  const QStringList lines = RunToEnd(whole);
  ASSERT_TRUE(lines.contains("end pages")) << lines.join("\n").toStdString();
  EXPECT_EQ(archivecheck::Check(whole.mainPath, wholeBefore, whole.changeable).join("\n").toStdString(), "");
  EXPECT_EQ(archivecheck::Take(whole.mainPath).rows.size(), wholeBefore.rows.size() - whole.changeable.size());
  const long long commits = testsupport::PrintedCount(lines, "commits: ");
  const long long changes = testsupport::PrintedCount(lines, "file changes: ");
  ASSERT_GT(commits, 0) << lines.join("\n").toStdString();
  ASSERT_GT(changes, commits) << lines.join("\n").toStdString();
  // The folder went in grouped commits, several whole documents in each.
  const long long deleteCommits = testsupport::PrintedCount(lines, "delete commits: ");
  const long long deleteChanges = testsupport::PrintedCount(lines, "delete file changes: ");
  ASSERT_GE(deleteCommits, kDocuments / kGroupDocuments) << lines.join("\n").toStdString();
  ASSERT_LE(deleteCommits, kDocuments / kGroupDocuments + 2) << lines.join("\n").toStdString();
  ASSERT_GT(deleteChanges, deleteCommits) << lines.join("\n").toStdString();

  int kills = 0, afterCommit = 0;
  constexpr int kKillsPerRound = 4;
  for (int round = firstRound; round < firstRound + kRoundsPerCase; ++round) {
    const Fixture f = build("round");
    const archivecheck::Snapshot before = archivecheck::Take(f.mainPath);
    for (int k = 0; k < kKillsPerRound; ++k) {
      // The first child of a round starts on a fresh archive and passes
      // every place the counting run passed, so its stop is anywhere in the
      // work and always reached. The later ones take up the rest, which
      // holds at least the work their stops allow (an eighth of the whole
      // each); should a child still finish first, it must have finished
      // soundly.
      // The first child of a round stops inside the folder's deletion, so
      // every round meets a grouped commit: right after one, or anywhere
      // in its writes.
      const bool first = k == 0;
      const bool atCommit = (round + k) % 2 == 1;
      const long long range = first ? (atCommit ? deleteCommits : deleteChanges) : (atCommit ? commits : changes);
      const long long at = 1 + qint64(random.bounded(quint32(first ? range : std::max<long long>(1, range / 8))));
      Stop stop;
      if (atCommit)
        stop.commit = int(at);
      else
        stop.fileChange = at;
      SCOPED_TRACE(QString("round %1 kill %2 %3 of %4")
                       .arg(round)
                       .arg(k)
                       .arg(atCommit ? QString("after commit %1").arg(at) : QString("at file change %1").arg(at))
                       .arg(range)
                       .toStdString());
      Child child(f, CurrentHead(f), stop);
      // A generous limit: a hang, not a slow machine, is what it catches.
      const bool stopped = child.waitLine("STOPPED", 240000, false).has_value();
      if (stopped) {
        ASSERT_TRUE(child.running());
        child.kill();
        ++kills;
        if (atCommit) ++afterCommit;
      } else {
        ASSERT_FALSE(first) << child.lines().join("\n").toStdString();
        EXPECT_TRUE(child.waitFinished(240000, false));
        EXPECT_TRUE(child.lines().contains("end pages")) << child.lines().join("\n").toStdString();
      }
      EXPECT_EQ(archivecheck::Check(f.mainPath, before, f.changeable).join("\n").toStdString(), "");
    }
    // A run after the kills takes up where they stopped and removes the rest.
    const QStringList after = RunToEnd(f);
    EXPECT_TRUE(after.contains("end pages")) << after.join("\n").toStdString();
    EXPECT_EQ(archivecheck::Check(f.mainPath, before, f.changeable).join("\n").toStdString(), "");
    EXPECT_EQ(archivecheck::Take(f.mainPath).rows.size(), before.rows.size() - f.changeable.size());
  }
  std::printf("crash test: seed %u, rounds %d to %d, %d kills (%d right after a commit), %lld file changes, "
              "%lld commits, %.1f s\n",
              seed, firstRound + 1, firstRound + kRoundsPerCase, kills, afterCommit, changes, commits,
              double(clock.elapsed()) / 1000.0);
}

INSTANTIATE_TEST_SUITE_P(Kills, DeleteCrashKilled, testing::Range(0, kRounds, kRoundsPerCase),
                         [](const testing::TestParamInfo<int>& info) {
                           return "Rounds" + std::to_string(info.param + 1) + "To" +
                                  std::to_string(info.param + kRoundsPerCase);
                         });

}  // namespace
