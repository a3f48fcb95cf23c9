// The renumbering of the sub databases killed with SIGKILL at random
// moments and right after its first rename: the next open finishes or
// takes it back, and afterwards every file opens and passes SQLite's
// integrity check, every document's sub database holds its page byte for
// byte, no document is lost, no two rows name one file and no file that was
// there is gone (a stray at a canonical name is only set aside). The seed
// is printed; set SORTAVO_CRASH_SEED to repeat a run.

#include <algorithm>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <string>

#include "database/compact_test_archive.h"
#include "dbmaint/c_database.h"
#include "dbmaint/globals.h"
#include "dbmaint/renumber_plan.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_child.h"
#include "testsupport/test_environment.h"

namespace {

QString v5() { return archive::password(archive::PasswordRole::Version5); }

// The open's last step on the archive named in the environment.
TEST(RenumberCrash, DISABLED_Child) {
  const QString mainPath = qEnvironmentVariable("SORTAVO_RENUMBER_ARCHIVE");
  ASSERT_FALSE(mainPath.isEmpty());
  dbmaint::g_sDatabasePassword = v5();
  dbmaint::g_sLogFileName = mainPath.left(mainPath.lastIndexOf('.')) + ".log";
  testsupport::MessageBoxAnswerer answerer;
  dbmaint::CDatabase db;
  ASSERT_TRUE(db.OpenDatabase(db.ConnectString(mainPath, v5()), false));
  db.m_bShowErrors = false;
  ASSERT_TRUE(db.FinishRenumbering());
  db.ManagePdbList(nullptr);
  std::printf("CRASHCHILD renumbering\n");
  std::fflush(stdout);
  db.UnlinkUnused(false);
  std::printf("CRASHCHILD result=%s\n", db.ManagePdbList(nullptr) ? "complete" : "missing");
  std::fflush(stdout);
}

class Child : public testsupport::TestChild {
 public:
  explicit Child(const QString& archive)
      : TestChild(thisProgram(), testArguments("RenumberCrash.DISABLED_Child"), environment(archive)) {}

 private:
  static QProcessEnvironment environment(const QString& archive) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SORTAVO_RENUMBER_ARCHIVE", archive);
    return env;
  }
};

struct Original {
  QString folder;       // the archive to copy for each round
  QString otherFolder;  // a referenced sub database lies here
  std::map<qint32, QByteArray> checksums;  // document -> SHA-256 of its page
  QList<QByteArray> files;                 // SHA-256 of each file beside the main database
  QByteArray stray;                        // SHA-256 of the text file among them
};

QByteArray sha(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QByteArray shaOfFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? sha(f.readAll()) : QByteArray();
}

// The files beside the main database but the main database, its log and a
// plan.
QList<QByteArray> filesOf(const QString& folder) {
  QList<QByteArray> all;
  for (const QString& name : QDir(folder).entryList(QDir::Files)) {
    if (name.endsWith(".dat") || name.endsWith(".log") || name.endsWith(".renumber")) continue;
    all << shaOfFile(folder + "/" + name);
  }
  return all;
}

// Sub databases 2, 5, 6 (listed, unreferenced), 9, 10 and 12, the last in
// another folder; pages spread over 2, 9, 10 and 12. The file of 2 was
// renamed to Scan_moved.pdb and a text file took its name; 9 and 10 name
// each other's canonical files.
Original makeOriginal(QRandomGenerator& random) {
  Original o;
  o.folder = testsupport::makeScratchDir("renumber-original");
  o.otherFolder = testsupport::makeScratchDir("renumber-elsewhere");
  const QString main = o.folder + "/Scan.dat";
  archive::writeTemplate(archive::Template::Folders, main);
  dao::Database db = dao::Database::open(main, false, false, testarchive::connect());
  std::map<int, QString> subs;
  const std::map<int, QString> named = {{2, o.folder + "/Scan_moved.pdb"},
                                        {9, archive::subDatabasePath(main, 10)},
                                        {10, archive::subDatabasePath(main, 9)},
                                        {12, o.otherFolder + "/Scan_12.pdb"}};
  for (int id : {2, 5, 6, 9, 10, 12}) {
    const QString path = named.count(id) ? named.at(id) : archive::subDatabasePath(main, id);
    archive::writeTemplate(archive::Template::Pictures, path);
    db.execute("INSERT INTO Databases (ID, Database) VALUES (?1, ?2)", {id, path});
    subs[id] = path;
  }
  std::map<int, dao::Database> open;
  for (int id : {2, 9, 10, 12}) {
    open[id] = dao::Database::open(subs[id], false, false, testarchive::connect());
  }
  // One transaction per file: a commit per row made the set-up slow.
  db.beginTrans();
  for (auto& [id, sub] : open) sub.beginTrans();
  const int referenced[] = {2, 9, 10, 12};
  for (int i = 0; i < 240; ++i) {
    const int sub = referenced[random.bounded(4)];
    dao::Recordset rs = db.openRecordset("SELECT * FROM Folders WHERE ID = NULL");
    rs.addNew();
    rs.setValue("Name", "Doc " + QString::number(i));
    rs.setValue("Parent", 0);
    rs.setValue("IsFolder", false);
    rs.setValue("DatabaseID", sub);
    const qint32 doc = rs.value("ID").toInt();
    rs.update();
    const QByteArray page = testarchive::pagePng(24 + int(random.bounded(24)), random);
    open[sub].execute("INSERT INTO Pictures (ID, Picture) VALUES (?1, ?2)", {doc, page});
    o.checksums[doc] = sha(page);
  }
  db.commitTrans();
  for (auto& [id, sub] : open) sub.commitTrans();
  open.clear();
  QFile stray(archive::subDatabasePath(main, 2));
  if (stray.open(QIODevice::WriteOnly)) stray.write("not a sub database\n");
  stray.close();
  o.stray = shaOfFile(stray.fileName());
  o.files = filesOf(o.folder);
  return o;
}

// A fresh copy of the original archive, its rows naming the copy's files
// as an archive made there would (the file in the other folder is shared:
// the renumbering only reads it).
QString copyOf(const Original& o, int round) {
  const QString folder = testsupport::makeScratchDir("renumber-round-" + QString::number(round));
  for (const QString& name : QDir(o.folder).entryList(QDir::Files)) {
    QFile::copy(o.folder + "/" + name, folder + "/" + name);
  }
  dao::Database db = dao::Database::open(folder + "/Scan.dat", false, false, testarchive::connect());
  std::map<qint32, QString> rows;
  for (dao::Recordset rs = db.openRecordset("SELECT ID, Database FROM Databases"); !rs.eof();
       rs.moveNext()) {
    rows[rs.field(0).value().toInt()] = rs.field(1).value().toString();
  }
  for (const auto& [id, path] : rows) {
    if (path.startsWith(o.folder + "/")) {
      db.execute("UPDATE Databases SET Database = ?1 WHERE ID = ?2",
                 {folder + path.mid(o.folder.size()), id});
    }
  }
  return folder + "/Scan.dat";
}

// Every problem found; empty when the archive is whole.
QStringList check(const QString& main, const Original& o, bool expectRenumbered) {
  QStringList problems;
  const QString folder = QFileInfo(main).absolutePath();
  if (QFile::exists(dbmaint::RenumberFiles::PlanPath(main))) problems << "a plan is left";
  QStringList files;
  for (const QString& name : QDir(folder).entryList({"*.dat", "*.pdb*"}, QDir::Files)) {
    // The text file is no database to check.
    if (name.endsWith(".renumber") || shaOfFile(folder + "/" + name) == o.stray) continue;
    files << folder + "/" + name;
  }
  files << o.otherFolder + "/Scan_12.pdb";
  for (const QString& f : files) {
    const QString ok = testarchive::integrity(f);
    if (ok != "ok") problems << f + ": integrity " + ok;
  }
  dao::Database db = dao::Database::open(main, false, true, testarchive::connect());
  std::map<qint32, QString> rows;
  QSet<QString> named;
  for (dao::Recordset rs = db.openRecordset("SELECT ID, Database FROM Databases ORDER BY ID"); !rs.eof();
       rs.moveNext()) {
    const QString path = QFileInfo(rs.field(1).value().toString()).canonicalFilePath();
    if (!path.isEmpty() && named.contains(path)) problems << "two rows name " + path;
    named.insert(path);
    rows[rs.field(0).value().toInt()] = rs.field(1).value().toString();
  }
  if (expectRenumbered) {
    std::map<qint32, QString> want;
    for (qint32 n = 1; n <= 4; ++n) want[n] = archive::subDatabasePath(main, n);
    if (rows != want) problems << "the rows are not 1..4 with canonical paths";
  }
  const QList<QByteArray> now = filesOf(folder);
  for (const QByteArray& file : o.files) {
    if (!now.contains(file)) problems << "a file is gone: " + QString::fromLatin1(file.toHex());
  }
  std::map<qint32, dao::Database> subs;
  int documents = 0;
  for (dao::Recordset rs = db.openRecordset("SELECT ID, DatabaseID FROM Folders WHERE NOT IsFolder"); !rs.eof();
       rs.moveNext()) {
    ++documents;
    const qint32 doc = rs.field(0).value().toInt();
    const qint32 sub = rs.field(1).value().toInt();
    if (!rows.count(sub)) {
      problems << QString("document %1 points to %2, which has no row").arg(doc).arg(sub);
      continue;
    }
    try {
      if (!subs.count(sub)) subs[sub] = dao::Database::open(rows[sub], false, true, testarchive::connect());
      dao::Recordset pic = subs[sub].openRecordset("SELECT Picture FROM Pictures WHERE ID = ?1", {doc});
      if (pic.eof() || sha(pic.field(0).value().toByteArray()) != o.checksums.at(doc)) {
        problems << QString("document %1: its page is not in %2").arg(doc).arg(rows[sub]);
      }
    } catch (const dao::DaoError& e) {
      problems << rows[sub] + ": " + e.description();
    }
  }
  if (documents != int(o.checksums.size())) problems << QString("%1 documents left").arg(documents);
  return problems;
}

// The rounds come in slices, a case each, so that no case runs long; each
// case kills on copies of an archive of its own. Odd rounds kill at a random
// moment, even ones right after the first rename.
constexpr int kRounds = 48;
constexpr int kRoundsPerCase = 8;

class RenumberCrashKilled : public testing::TestWithParam<int> {};  // the slice's first round

TEST_P(RenumberCrashKilled, TheNextOpenSettlesIt) {
  const int firstRound = GetParam();
  const int lastRound = firstRound + kRoundsPerCase - 1;
  const quint32 seed = testsupport::crashSeed();
  RecordProperty("seed", std::to_string(seed));
  QRandomGenerator random(seed);
  const Original o = makeOriginal(random);
  // An undisturbed run, timed: the random kills fall within its length.
  qint64 runUs = 0;
  {
    const QString main = copyOf(o, 0);
    ASSERT_EQ(check(main, o, false).join("\n").toStdString(), "");
    Child child(main);
    ASSERT_TRUE(child.waitLine("CRASHCHILD renumbering", 20000));
    QElapsedTimer run;
    run.start();
    child.waitFinished(60000, false);
    runUs = run.nsecsElapsed() / 1000;
    EXPECT_TRUE(child.lines().join("\n").contains("CRASHCHILD result=complete"));
    EXPECT_EQ(check(main, o, true).join("\n").toStdString(), "");
  }
  QElapsedTimer clock;
  clock.start();
  int kills = 0, afterFirstRename = 0, interrupted = 0;
  for (int round = firstRound; round <= lastRound; ++round) {
    const QString main = copyOf(o, round);
    const QString folder = QFileInfo(main).absolutePath();
    const bool onRename = round % 2 == 0;
    const int delayUs = int(random.bounded(quint32(std::max<qint64>(runUs, 1))));
    SCOPED_TRACE(QString("round %1 %2").arg(round)
                     .arg(onRename ? QString("after the first rename") : QString("after %1 us").arg(delayUs))
                     .toStdString());
    {
      Child child(main);
      ASSERT_TRUE(child.started());
      ASSERT_TRUE(child.waitLine("CRASHCHILD renumbering", 20000));
      QElapsedTimer since;
      since.start();
      while (child.running()) {
        if (onRename ? !QDir(folder).entryList({"*.obsolete", "*.deleted"}, QDir::Files).isEmpty()
                     : since.nsecsElapsed() / 1000 >= delayUs) {
          child.kill();
          ++kills;
          if (onRename) ++afterFirstRename;
          break;
        }
      }
    }
    // The next open settles what the kill left, before anything else.
    if (QFile::exists(dbmaint::RenumberFiles::PlanPath(main))) ++interrupted;
    {
      dbmaint::g_sDatabasePassword = v5();
      dbmaint::CDatabase db;
      ASSERT_TRUE(db.OpenDatabase(db.ConnectString(main, v5()), false));
      EXPECT_TRUE(db.FinishRenumbering());
    }
    EXPECT_EQ(check(main, o, false).join("\n").toStdString(), "");
    // And a whole open after it completes the renumbering.
    Child child(main);
    child.waitFinished(60000, false);
    EXPECT_TRUE(child.lines().join("\n").contains("CRASHCHILD result=complete")) << child.lines().join("\n").toStdString();
    EXPECT_EQ(check(main, o, true).join("\n").toStdString(), "");
    EXPECT_TRUE(QFileInfo::exists(o.otherFolder + "/Scan_12.pdb"));
  }
  // A kill right after the first rename always finds the plan unfinished.
  EXPECT_GE(interrupted, 1);
  std::printf("renumber crash test: seed %u, rounds %d to %d, %d kills (%d after the first rename), "
              "%d plans left to settle, run %.1f ms, %.1f s\n",
              seed, firstRound, lastRound, kills, afterFirstRename, interrupted, runUs / 1000.0,
              clock.elapsed() / 1000.0);
}

INSTANTIATE_TEST_SUITE_P(Kills, RenumberCrashKilled, testing::Range(1, kRounds + 1, kRoundsPerCase),
                         [](const testing::TestParamInfo<int>& info) {
                           return "Rounds" + std::to_string(info.param) + "To" +
                                  std::to_string(info.param + kRoundsPerCase - 1);
                         });

}  // namespace
