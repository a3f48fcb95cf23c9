// The compaction of one file, of all files, and the reorganisation, each
// killed with SIGKILL at every kind of boundary a crash can fall on (each
// SQLite sync, first page written and journal removal, each named step
// between file operations; see testsupport/crash_boundaries.h), at a seeded
// occurrence of each: afterwards every file opens with its password and passes SQLite's
// integrity check, every document's page is reachable with its earlier
// checksum (or an undisturbed reorganisation makes it so), every "New entry
// created" line holds, and once the archive is opened again nothing an
// interrupted compaction left lies beside it. The seed is printed; set
// SORTAVO_CRASH_SEED to repeat a run.

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <string>

#include "database/compact_test_archive.h"
#include "database/sub_database.h"
#include "dbmaint/c_database.h"
#include "dbmaint/dbmaint_test_support.h"
#include "dbmaint/globals.h"
#include "testsupport/crash_boundaries.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/test_child.h"
#include "testsupport/test_environment.h"

namespace {

QString v5() { return archive::password(archive::PasswordRole::Version5); }

constexpr std::int64_t kFullBytes = 160 * 1024;

void prepare(dbmaint::CDatabase& db, const QString& mainPath) {
  dbmaint::g_sDatabasePassword = v5();
  dbmaint::g_sLogFileName = mainPath.left(mainPath.lastIndexOf('.')) + ".log";
  db.m_nFullBytes = kFullBytes;
}

// One operation on the archive named in the environment.
TEST(ReorganizeCrash, DISABLED_Child) {
  const QString mainPath = qEnvironmentVariable("SORTAVO_REORGANIZE_ARCHIVE");
  const QString mode = qEnvironmentVariable("SORTAVO_REORGANIZE_MODE");
  ASSERT_FALSE(mainPath.isEmpty());
  crashstops::Install();
  testsupport::MessageBoxAnswerer answerer;
  dbmaint::CDatabase db;
  prepare(db, mainPath);
  ASSERT_TRUE(db.OpenDatabase(db.ConnectString(mainPath, v5()), false));
  ASSERT_TRUE(db.FinishRenumbering());
  std::printf("CRASHCHILD start\n");
  std::fflush(stdout);
  crashstops::ArmAsAsked();
  bool result = false;
  if (mode == "single") {
    result = db.CompactSingle(archive::subDatabasePath(mainPath, 1));
  } else if (mode == "all") {
    result = db.CompactAll();
  } else {
    result = db.Reorganize();
  }
  std::printf("CRASHCHILD result=%d\n", int(result));
  std::fflush(stdout);
}

class Child : public testsupport::TestChild {
 public:
  // killAt 0: undisturbed, every boundary listed.
  Child(const QString& archive, const QString& mode, long killAt)
      : TestChild(thisProgram(), testArguments("ReorganizeCrash.DISABLED_Child"),
                  environment(archive, mode, killAt)) {}

 private:
  static QProcessEnvironment environment(const QString& archive, const QString& mode, long killAt) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SORTAVO_REORGANIZE_ARCHIVE", archive);
    env.insert("SORTAVO_REORGANIZE_MODE", mode);
    crashstops::AskChild(env, killAt);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
  }
};

QByteArray sha(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

struct Original {
  QString folder;
  std::map<qint32, QByteArray> checksums;  // document -> SHA-256 of its page
};

// Four sub databases; documents spread over them, some with stored files'
// Path; a page under a document's ID in a lower sub database, once the
// same and once other bytes; unreferenced pages, one of them empty.
Original makeOriginal(QRandomGenerator& random) {
  Original o;
  o.folder = testsupport::makeScratchDir("reorganize-original");
  const QString main = o.folder + "/Scan.dat";
  archive::writeTemplate(archive::Template::Folders, main);
  dao::Database db = dao::Database::open(main, false, false, testarchive::connect());
  std::map<int, dao::Database> subs;
  for (int id = 1; id <= 4; ++id) {
    const QString path = archive::subDatabasePath(main, id);
    archive::writeTemplate(archive::Template::Pictures, path);
    db.execute("INSERT INTO Databases (ID, Database) VALUES (?1, ?2)", {id, path});
    subs[id] = dao::Database::open(path, false, false, testarchive::connect());
    subs[id].beginTrans();
  }
  // One transaction per file: a commit per row made the set-up slow.
  db.beginTrans();
  std::vector<std::pair<qint32, QByteArray>> inFour;
  for (int i = 0; i < 90; ++i) {
    const int sub = 1 + int(random.bounded(4));
    dao::Recordset rs = db.openRecordset("SELECT * FROM Folders WHERE ID = NULL");
    rs.addNew();
    rs.setValue("Name", "Doc " + QString::number(i));
    rs.setValue("Parent", 0);
    rs.setValue("IsFolder", false);
    rs.setValue("DatabaseID", sub);
    const qint32 doc = rs.value("ID").toInt();
    rs.update();
    const QByteArray page = testarchive::pagePng(24 + int(random.bounded(24)), random);
    subs[sub].execute("INSERT INTO Pictures (ID, Picture, Path) VALUES (?1, ?2, ?3)",
                      {doc, page, i % 9 == 0 ? QVariant("stored " + QString::number(i) + ".doc") : QVariant()});
    o.checksums[doc] = sha(page);
    if (sub == 4) inFour.emplace_back(doc, page);
  }
  // Duplicates in the lowest file of two documents of the highest.
  if (inFour.size() >= 2) {
    subs[1].execute("INSERT INTO Pictures (ID, Picture) VALUES (?1, ?2)", {inFour[0].first, inFour[0].second});
    subs[1].execute("INSERT INTO Pictures (ID, Picture) VALUES (?1, ?2)",
                    {inFour[1].first, testarchive::pagePng(30, random)});
  }
  subs[3].execute("INSERT INTO Pictures (ID, Picture) VALUES (5000, ?1)", {testarchive::pagePng(20, random)});
  subs[3].execute("INSERT INTO Pictures (ID, Picture) VALUES (5001, ?1)", {QByteArray("")});
  db.commitTrans();
  for (auto& [id, sub] : subs) sub.commitTrans();
  return o;
}

// A copy of the archive that stands on its own: its Databases rows name
// the copied files, never the original's.
QString copyOf(const Original& o, const QString& name) {
  const QString folder = testsupport::makeScratchDir("reorganize-" + name);
  for (const QString& file : QDir(o.folder).entryList(QDir::Files)) QFile::copy(o.folder + "/" + file, folder + "/" + file);
  const QString main = folder + "/Scan.dat";
  dao::Database db = dao::Database::open(main, false, false, testarchive::connect());
  for (int id = 1; id <= 4; ++id) {
    db.execute("UPDATE Databases SET Database = ?1 WHERE ID = ?2", {archive::subDatabasePath(main, id), id});
  }
  db.close();
  return main;
}

// Every file of a folder with the checksum of its bytes.
std::map<QString, QByteArray> contentsOf(const QString& folder) {
  std::map<QString, QByteArray> files;
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden)) {
    QFile f(folder + "/" + name);
    files[name] = f.open(QIODevice::ReadOnly) ? sha(f.readAll()) : QByteArray();
  }
  return files;
}

// Every problem found; empty when the archive is whole.
QStringList check(const QString& main, const Original& o) {
  QStringList problems;
  const QString folder = QFileInfo(main).absolutePath();
  for (const QString& name : QDir(folder).entryList({"*.dat", "*.pdb", "*.obsolete"}, QDir::Files)) {
    const QString f = folder + "/" + name;
    const QString ok = testarchive::integrity(f);
    if (ok != "ok") problems << f + ": integrity " + ok;
    try {
      dao::Database::open(f, false, true, testarchive::connect()).close();
    } catch (const dao::DaoError& e) {
      problems << f + ": " + e.description();
    }
  }
  if (!problems.isEmpty()) return problems;
  dao::Database db = dao::Database::open(main, false, true, testarchive::connect());
  std::map<qint32, QString> rows;
  for (dao::Recordset rs = db.openRecordset("SELECT ID, Database FROM Databases"); !rs.eof(); rs.moveNext()) {
    rows[rs.field(0).value().toInt()] = rs.field(1).value().toString();
  }
  std::map<qint32, dao::Database> subs;
  const auto pageOf = [&](qint32 doc, QByteArray& page) -> bool {
    dao::Recordset rs = db.openRecordset("SELECT DatabaseID FROM Folders WHERE ID = ?1", {doc});
    if (rs.eof()) return false;
    const qint32 sub = rs.field(0).value().toInt();
    if (!rows.count(sub)) return false;
    if (!subs.count(sub)) subs[sub] = dao::Database::open(rows[sub], false, true, testarchive::connect());
    dao::Recordset pic = subs[sub].openRecordset("SELECT Picture FROM Pictures WHERE ID = ?1", {doc});
    if (pic.eof()) return false;
    page = pic.field(0).value().toByteArray();
    return true;
  };
  try {
    for (const auto& [doc, checksum] : o.checksums) {
      QByteArray page;
      if (!pageOf(doc, page) || sha(page) != checksum) problems << QString("document %1: its page is not reachable").arg(doc);
    }
    // What the log says was done holds.
    const QString log = dbmainttest::readText(main.left(main.lastIndexOf(QLatin1Char('.'))) + ".log");
    for (const auto& m : QRegularExpression("New entry created: (\\d+)").globalMatch(log)) {
      QByteArray page;
      if (!pageOf(m.captured(1).toInt(), page) || page.isEmpty()) problems << "entry " + m.captured(1) + " has no page";
    }
  } catch (const dao::DaoError& e) {
    problems << e.description();
  }
  return problems;
}

// An undisturbed reorganisation, in this process, after the kill.
void reorganizeAgain(const QString& main) {
  testsupport::MessageBoxAnswerer answerer;
  dbmaint::CDatabase db;
  prepare(db, main);
  ASSERT_TRUE(db.OpenDatabase(db.ConnectString(main, v5()), false));
  ASSERT_TRUE(db.FinishRenumbering());
  db.Reorganize();
}

// The archive opened again as the main window opens it; what an interrupted
// compaction or replacement left in the folder afterwards.
QStringList leftoversAfterOpening(const QString& main) {
  {
    testsupport::MessageBoxAnswerer answerer;
    dbmaint::CDatabase db;
    prepare(db, main);
    if (!db.OpenDatabase(db.ConnectString(main, v5()), false)) return {"the archive does not open"};
    if (!db.FinishRenumbering()) return {"the renumbering is not settled"};
    db.RemoveLeftovers();
  }
  QStringList found;
  const QDir folder(QFileInfo(main).absolutePath());
  for (const QString& name : folder.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
    const bool journal = name.endsWith("-journal");
    const QString owner = journal ? name.chopped(8) : name;
    if (name.endsWith(".compacted") || name.endsWith(".$$$") || name.contains(".compacted-") ||
        (journal && !folder.exists(owner))) {
      found << name;
    }
  }
  return found;
}

struct Stop {
  long at = 0;
  QString label;
};

// Every boundary an undisturbed run of the mode passes, in order.
std::vector<QString> boundaries(const Original& o, const QString& mode) {
  const QString main = copyOf(o, "undisturbed-" + mode);
  Child child(main, mode, 0);
  std::vector<QString> labels;
  EXPECT_TRUE(child.waitLine("CRASHCHILD start", 20000));
  EXPECT_TRUE(child.waitFinished(120000, false));
  const QStringList lines = child.lines();
  EXPECT_TRUE(lines.join("\n").contains("CRASHCHILD result=1")) << mode.toStdString();
  for (const QString& line : lines) {
    if (!line.startsWith("CRASHSTEP ")) continue;
    const QString rest = line.mid(10);
    const qsizetype blank = rest.indexOf(' ');
    EXPECT_EQ(rest.left(blank).toLong(), long(labels.size()) + 1);
    labels.push_back(rest.mid(blank + 1));
  }
  EXPECT_EQ(check(main, o).join("\n").toStdString(), "") << mode.toStdString();
  return labels;
}

// The modes, and the boundary kinds of a mode in slices, a case each, so that
// no case runs long: a slice takes every `slices`th kind in the order an
// undisturbed run first meets them, from the `slice`th on.
struct Part {
  const char* mode;
  const char* name;
  int slice;
  int slices;
};
void PrintTo(const Part& part, std::ostream* out) { *out << part.name; }

class ReorganizeCrashKilled : public testing::TestWithParam<Part> {};

TEST_P(ReorganizeCrashKilled, NothingIsLost) {
  const Part part = GetParam();
  const QString mode = QString::fromLatin1(part.mode);
  const quint32 seed = testsupport::crashSeed();
  RecordProperty("seed", std::to_string(seed));
  QRandomGenerator random(seed);
  const Original o = makeOriginal(random);
  ASSERT_EQ(check(copyOf(o, "plain"), o).join("\n").toStdString(), "");
  const std::map<QString, QByteArray> original = contentsOf(o.folder);
  QElapsedTimer clock;
  clock.start();
  int rounds = 0, settledByRerun = 0;
  const std::vector<QString> labels = boundaries(o, mode);
  ASSERT_FALSE(labels.empty()) << part.mode;
  // Each kind of boundary once, at a seeded one of its occurrences.
  std::map<QString, std::vector<long>> occurrences;
  std::vector<QString> kinds;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (!occurrences.count(labels[i])) kinds.push_back(labels[i]);
    occurrences[labels[i]].push_back(long(i) + 1);
  }
  // Every kind draws its occurrence, so a seed picks the same ones whatever the slice.
  std::vector<Stop> stops;
  for (const QString& kind : kinds) {
    const std::vector<long>& at = occurrences[kind];
    stops.push_back({at[random.bounded(quint32(at.size()))], kind});
  }
  ASSERT_LT(std::size_t(part.slice), stops.size()) << "a slice without a kind of boundary";
  for (std::size_t k = std::size_t(part.slice); k < stops.size(); k += std::size_t(part.slices)) {
    const Stop& stop = stops[k];
    ++rounds;
    const QString main = copyOf(o, "round-" + QString::number(rounds));
    SCOPED_TRACE(QString("%1 killed at boundary %2 (%3)").arg(mode).arg(stop.at).arg(stop.label).toStdString());
    {
      Child child(main, mode, stop.at);
      ASSERT_TRUE(child.waitLine("CRASHCHILD start", 20000));
      ASSERT_TRUE(child.waitFinished(120000, false));
      // The same run reaches the same boundary, so every kind is met.
      EXPECT_TRUE(child.lines().contains(QString("CRASHKILL %1 %2").arg(stop.at).arg(stop.label)));
    }
    QStringList problems = check(main, o);
    if (!problems.isEmpty()) {
      // Nothing lost: an undisturbed run makes every page reachable.
      ++settledByRerun;
      reorganizeAgain(main);
      problems = check(main, o);
    }
    EXPECT_EQ(problems.join("\n").toStdString(), "");
    EXPECT_EQ(leftoversAfterOpening(main).join(", ").toStdString(), "");
  }
  // The runs worked on their copies alone.
  EXPECT_TRUE(contentsOf(o.folder) == original);
  std::printf("reorganize crash test: seed %u, %s, %d of %d kinds of boundary, %d settled by a second run, %.1f s\n",
              seed, part.mode, rounds, int(kinds.size()), settledByRerun, clock.elapsed() / 1000.0);
}

INSTANTIATE_TEST_SUITE_P(Kills, ReorganizeCrashKilled,
                         testing::Values(Part{"single", "CompactOne", 0, 1}, Part{"all", "CompactAll", 0, 1},
                                         Part{"reorganize", "ReorganizeKinds1Of4", 0, 4},
                                         Part{"reorganize", "ReorganizeKinds2Of4", 1, 4},
                                         Part{"reorganize", "ReorganizeKinds3Of4", 2, 4},
                                         Part{"reorganize", "ReorganizeKinds4Of4", 3, 4}),
                         [](const testing::TestParamInfo<Part>& info) { return std::string(info.param.name); });

}  // namespace
