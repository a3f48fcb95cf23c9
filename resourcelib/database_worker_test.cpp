// Compaction and repair through the library's exports, on real archive
// files: results, thread states, the exact log lines and bad input.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>
#include <map>
#include <thread>

#include "database/archive_passwords.h"
#include "database/archive_templates.h"
#include "platform/dao/database.h"
#include "resourcelib/service_test_util.h"
#include "testsupport/child_test.h"
#include "testsupport/test_environment.h"

namespace {

using servicetest::ServiceLibrary;
using servicetest::utf8;

const QString kConnect = archive::connectString(archive::PasswordRole::Version5);

// The text can be worked out again from the id alone, so documents() can check each row without a
// stored copy.
QString notes(int id) { return QString("notes of document %1; ").arg(id).repeated(20); }

// A main database with `count` documents, the last ten deleted again so
// that the autonumber counter stands above the highest row.
QString filledArchive(const QString& dir, int count, const QString& name = "archive.dat") {
  const QString path = dir + '/' + name;
  archive::writeTemplate(archive::Template::Folders, path);
  dao::Database db = dao::Database::open(path, true, false, kConnect);
  // One transaction: a commit per row syncs the disk hundreds of times.
  db.beginTrans();
  {
    // A comparison with NULL matches no row, so the recordset starts empty and serves only for
    // adding.
    dao::Recordset rs = db.openRecordset("SELECT * FROM Folders WHERE ID = NULL");
    for (int i = 0; i < count; ++i) {
      rs.addNew();
      // The id is known as soon as addNew returns, before update, so name and notes can be built
      // from it.
      const int id = rs.value("ID").toInt();
      rs.setValue("Parent", 0);
      rs.setValue("IsFolder", false);
      rs.setValue("Name", QString("document %1").arg(id));
      rs.setValue("Notes", notes(id));
      rs.update();
    }
  }
  db.commitTrans();
  // With count 200 the ids run from 1 to 200 and those above 190 go: 190 rows stay, and the next
  // id is still 201.
  db.execute("DELETE FROM Folders WHERE ID > ?1", {count - 10});
  return path;
}

// Reads an archive back as id to name and checks the notes of each row on the way; a mismatch is
// recorded as a failure but does not stop the reading.
std::map<int, QString> documents(const QString& path) {
  dao::Database db = dao::Database::open(path, false, true, kConnect);
  std::map<int, QString> rows;
  for (dao::Recordset rs = db.openRecordset("SELECT * FROM Folders"); !rs.eof(); rs.moveNext()) {
    const int id = rs.value("ID").toInt();
    EXPECT_EQ(rs.value("Notes").toString(), notes(id));
    rows[id] = rs.value("Name").toString();
  }
  return rows;
}

// Shows which id the counter would give next: addNew assigns it, and without update() the row is
// never saved.
int nextId(const QString& path) {
  dao::Database db = dao::Database::open(path, false, false, kConnect);
  dao::Recordset rs = db.openRecordset("SELECT * FROM Folders WHERE ID = NULL");
  rs.addNew();
  return rs.value("ID").toInt();
}

// Gives the error number of an attempt to open the file, or 0 when it opens; the opened database
// is dropped at once.
int openError(const QString& path, const QString& connect) {
  try {
    dao::Database::open(path, false, true, connect);
  } catch (const dao::DaoError& e) {
    return e.number();
  }
  return 0;
}

// Replaces what the file held, since WriteOnly alone truncates. A failed open ends only this
// function: the calling test goes on with the failure recorded.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Hidden entries and subfolders are listed too, so leftovers of an operation show up when two
// listings are compared.
QStringList filesIn(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// The library stores each line end as CR LF, so both patterns demand it and a bare line feed does
// not match.
const QString kExecuting = R"((Compact|Repair): Executing thread (\d+)\r\n)";
const QString kDone = R"((Compact|Repair): Done executing thread return value = (-?\d+)\r\n)";

// One operation's two log lines: action and thread id come from the first, the state from the
// second.
struct LogPair {
  QString action;
  long thread = 0;
  int state = 0;
};

// The log as pairs of lines; every line must belong to a pair in order.
std::vector<LogPair> logPairs(const QByteArray& log) {
  // The leading anchor ties a match to the start of the remaining text, so no stray text between
  // pairs can be skipped.
  static const QRegularExpression pair("\\A" + kExecuting + kDone);
  std::vector<LogPair> pairs;
  QString rest = QString::fromUtf8(log);
  while (!rest.isEmpty()) {
    const auto m = pair.match(rest);
    // Groups 1 and 3 are the actions of the two lines; a Compact start followed by a Repair end is
    // refused.
    if (!m.hasMatch() || m.captured(1) != m.captured(3)) {
      ADD_FAILURE() << "unexpected log text: " << rest.left(200).toStdString();
      // A mismatch removes nothing from rest, so going on would loop forever.
      break;
    }
    pairs.push_back({m.captured(1), m.captured(2).toLong(), m.captured(4).toInt()});
    rest = rest.mid(m.capturedLength());
  }
  return pairs;
}

// Gives each test a library object and a scratch folder. compact() and repair() start an operation
// and wait for its final state, so tests can use them like ordinary blocking calls.
class DatabaseWorker : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
    // incomplete library.
    ASSERT_TRUE(lib.complete());
    dir = testsupport::makeScratchDir("worker");
  }
  // The log path is state of the library, not of this fixture, so it has to be cleared for the
  // next test in the same process.
  void TearDown() override { lib.disableLog(); }

  int compact(const QString& source, const QString& destination, const QString& connect) {
    // The converted strings die at the end of this statement, possibly before the operation ends,
    // so the worker has to use copies of its own.
    lib.compact(utf8(source).c_str(), utf8(destination).c_str(), utf8(connect).c_str());
    return lib.waitForState();
  }
  int repair(const QString& path, const char* connect = "") {
    lib.repair(utf8(path).c_str(), connect);
    return lib.waitForState();
  }

  ServiceLibrary lib;
  QString dir;
};

// Child, for a fresh library: state 0 before, -1 while the operation runs,
// 0 after, and the compacted file keeps rows, counter and password. The log
// is a FIFO nobody reads at first, so the start line holds the operation
// inside Compact until the test reads.
TEST_F(DatabaseWorker, DISABLED_CompactsARealArchive) {
  const QString source = filledArchive(dir, 200);
  const QString target = dir + "/compacted.dat";
  const QString fifo = dir + "/log.fifo";
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  EXPECT_EQ(lib.threadState(), 0);
  lib.enableLog(utf8(fifo).c_str());

  // The call needs its own thread because it blocks: opening a FIFO for writing waits for a
  // reader, and the start line is written before Compact returns.
  std::thread caller(
      [&] { lib.compact(utf8(source).c_str(), utf8(target).c_str(), utf8(kConnect).c_str()); });
  ASSERT_TRUE(servicetest::eventually([&] { return lib.threadState() == -1; }));
  EXPECT_EQ(lib.threadState(), -1);
  EXPECT_FALSE(QFileInfo::exists(target));

  // Opening the read end releases the blocked writer. With O_NONBLOCK a read returns at once when
  // the writer has the FIFO open but has written nothing yet.
  const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  QByteArray log;
  auto drain = [&] {
    char buffer[256];
    ssize_t n;
    while ((n = ::read(reader, buffer, sizeof buffer)) > 0) log.append(buffer, int(n));
  };
  while (lib.threadState() == -1) drain();
  // The done line is written before the state changes, so one more read after the loop collects
  // what arrived since the last one.
  drain();
  ::close(reader);
  caller.join();

  EXPECT_EQ(lib.threadState(), 0);
  const auto pairs = logPairs(log);
  ASSERT_EQ(pairs.size(), 1u) << log.toStdString();
  EXPECT_EQ(pairs[0].action, "Compact");
  EXPECT_EQ(pairs[0].state, 0);
  EXPECT_NE(pairs[0].thread, long(::gettid()));

  const auto rows = documents(target);
  EXPECT_EQ(rows.size(), 190u);
  EXPECT_EQ(rows, documents(source));
  // The counter goes on from 200, the highest id ever given, and not from 190, the highest row
  // left: compaction must carry it over.
  EXPECT_EQ(nextId(target), 201);
  EXPECT_EQ(openError(target, ";PWD=wrong"), dao::err::WrongPassword);
}

TEST_F(DatabaseWorker, CompactsARealArchive) {
  // The child is a new process in which no earlier test has used the library, so the state it sees
  // first is the initial 0.
  const auto result = testsupport::runChildTest("DatabaseWorker.DISABLED_CompactsARealArchive");
  EXPECT_TRUE(result.passed()) << result.output.toStdString();
}

TEST_F(DatabaseWorker, RepairsADamagedCopyAndIgnoresThePassword) {
  const QString original = filledArchive(dir, 600);
  const QString copy = dir + "/copy.dat";
  const QByteArray whole = servicetest::readAll(original);
  // Keeps about three quarters of the file, rounded down to a multiple of 4096, as the integer
  // division drops the remainder: 100000 bytes would give 75000 and then 18 * 4096 = 73728.
  writeFile(copy, whole.left(whole.size() * 3 / 4 / 4096 * 4096));
  // The cut must really have damaged the file, or the repair below would prove nothing.
  ASSERT_NE(openError(copy, kConnect), 0);

  EXPECT_EQ(repair(copy, ";PWD=not the password"), 0);
  const auto rows = documents(copy);
  // The whole file held 590 documents; some but not all must come back, and how many depends on
  // what the cut removed. documents() has also checked that the rescued notes are intact.
  EXPECT_GT(rows.size(), 50u);
  EXPECT_LT(rows.size(), 590u);
  // The counter must survive even though rows were lost: 600 ids were given, so the next is 601.
  EXPECT_EQ(nextId(copy), 601);

  // A sound file comes out whole.
  EXPECT_EQ(repair(original, nullptr), 0);
  EXPECT_EQ(documents(original).size(), 590u);
}

TEST_F(DatabaseWorker, LogsTwoExactLinesPerOperation) {
  const QString source = filledArchive(dir, 20);
  const QString log = dir + "/sortavo.log";
  // Text already in the file shows whether the library appends to it or overwrites it.
  writeFile(log, "earlier line\r\n");
  lib.enableLog(utf8(log).c_str());
  EXPECT_EQ(compact(source, dir + "/out.dat", kConnect), 0);
  writeFile(dir + "/garbage.dat", QByteArray(5000, 'g'));
  // A failed operation must log the same two lines as a successful one, with the error number as
  // its state.
  EXPECT_EQ(repair(dir + "/garbage.dat"), dao::err::UnrecognizedFormat);
  lib.disableLog();

  const QByteArray text = servicetest::readAll(log);
  ASSERT_TRUE(text.startsWith("earlier line\r\n"));
  // Skips the earlier line: twelve characters and its CR LF make 14 bytes.
  const auto pairs = logPairs(text.mid(14));
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].action, "Compact");
  EXPECT_EQ(pairs[0].state, 0);
  EXPECT_EQ(pairs[1].action, "Repair");
  // The literal pins the number as it stands in the file; the named constant used above would
  // follow a change of its value.
  EXPECT_EQ(pairs[1].state, 3343);
  EXPECT_NE(pairs[0].thread, pairs[1].thread);
  EXPECT_NE(pairs[0].thread, long(::gettid()));
  EXPECT_FALSE(text.contains("\r\r")) << "line ends stored once";
}

// Log switches that write nothing, and a log in a missing folder: the
// operation runs all the same.
TEST_F(DatabaseWorker, LogPathsThatWriteNothing) {
  const QString database = filledArchive(dir, 5);
  const QString work = testsupport::makeScratchDir("cwd");
  const QString before = QDir::currentPath();
  // A one-character path is relative, so if the library did write to it, the file would turn up in
  // this empty folder.
  ASSERT_TRUE(QDir::setCurrent(work));
  struct Case {
    const char* name;
    QString path;
    bool disable;
  };
  // The third path is one character stored as two bytes: a length check that counted bytes would
  // let it through and create a file.
  const std::vector<Case> cases = {
      {"empty", "", false},
      {"one character", "x", false},
      {"one character, two bytes", QString::fromUtf8("\xc3\xa9"), false},
      {"disabled", work + "/disabled.log", true},
      {"missing folder", work + "/missing/sortavo.log", false},
  };
  for (const Case& c : cases) {
    lib.enableLog(utf8(c.path).c_str());
    // Switching off must drop the path just set, so this case's file may never appear.
    if (c.disable) lib.disableLog();
    EXPECT_EQ(repair(database), 0) << c.name;
    EXPECT_EQ(filesIn(work), QStringList()) << c.name;
  }
  // A null path has to act like an empty one: the repair still ends with 0 and no file is made.
  lib.enableLog(nullptr);
  EXPECT_EQ(repair(database), 0);
  // The working folder belongs to the whole process, so later tests would otherwise run in the
  // scratch folder.
  QDir::setCurrent(before);
  EXPECT_EQ(filesIn(work), QStringList());
}

// The program's caller switches the log off as soon as the state is final:
// both lines are in the file by then, in their order.
TEST_F(DatabaseWorker, FiftyRoundsOfPollAndDisableGiveTwoLinesEach) {
  const QString source = filledArchive(dir, 5);
  const QString log = dir + "/sortavo.log";
  for (int round = 0; round < 50; ++round) {
    lib.enableLog(utf8(log).c_str());
    if (round % 2 == 0) {
      // Each compaction gets a new destination, because one that already exists ends in an error.
      lib.compact(utf8(source).c_str(), utf8(dir + QString("/c%1.dat").arg(round)).c_str(),
                  utf8(kConnect).c_str());
    } else {
      lib.repair(utf8(source).c_str(), "");
    }
    const int state = lib.waitForState();
    // Follows the final state without a pause: if the worker stored its state before its last
    // line, that line could be lost here.
    lib.disableLog();
    ASSERT_EQ(state, 0) << round;
  }
  const auto pairs = logPairs(servicetest::readAll(log));
  ASSERT_EQ(pairs.size(), 50u);
  for (int round = 0; round < 50; ++round) {
    EXPECT_EQ(pairs[round].action, round % 2 == 0 ? "Compact" : "Repair") << round;
    EXPECT_EQ(pairs[round].state, 0) << round;
  }
}

// Bad input ends in the database layer's number; the named files are the
// only ones touched, and a source is never changed by a failed operation.
TEST_F(DatabaseWorker, BadInputEndsInAStateNumber) {
  const QString good = filledArchive(dir, 30);
  const QByteArray goodBytes = servicetest::readAll(good);
  writeFile(dir + "/garbage.dat", QByteArray(10000, '\x5a'));
  writeFile(dir + "/truncated.dat", goodBytes.left(3000));
  // Starts with the first 16 bytes of a real archive and is filled with zeros to 16 + 4080 = 4096
  // bytes, so it begins like an archive but has no content behind that.
  writeFile(dir + "/notours.dat", goodBytes.left(16) + QByteArray(4080, '\0'));
  writeFile(dir + "/exists.dat", "already here");
  const QString rawSqlite = dir + "/plain.sqlite";
  {
    QProcess sqlite;  // a SQLite file this layer did not make
    sqlite.start("python3", {"-c",
                             "import sqlite3,sys; c=sqlite3.connect(sys.argv[1]);"
                             "c.execute('create table t(x)'); c.commit()",
                             rawSqlite});
    ASSERT_TRUE(sqlite.waitForFinished());
  }
  // Names and bytes are taken once all inputs exist and compared after each case. The destination
  // out.dat is not among them, so a failed compaction that leaves a partial file is caught.
  const QStringList filesBefore = filesIn(dir);
  std::map<QString, QByteArray> contents;
  for (const QString& f : filesBefore) contents[f] = servicetest::readAll(dir + '/' + f);

  struct Case {
    const char* name;
    bool isCompact;
    QString source, destination, connect;
    int state;
  };
  const QString out = dir + "/out.dat";
  // The cases can share one destination and run in sequence because each must fail and leave the
  // folder as it found it.
  const std::vector<Case> cases = {
      {"garbage", true, dir + "/garbage.dat", out, kConnect, 3343},
      {"truncated", true, dir + "/truncated.dat", out, kConnect, 3049},
      {"header of ours, no tables", true, dir + "/notours.dat", out, kConnect, 3049},
      {"SQLite file not ours", true, rawSqlite, out, kConnect, 3343},
      {"wrong password", true, good, out, ";PWD=wrong", 3031},
      {"missing source", true, dir + "/missing.dat", out, kConnect, 3024},
      {"existing destination", true, good, dir + "/exists.dat", kConnect, 3204},
      {"missing destination folder", true, good, dir + "/no/such/out.dat", kConnect, 3044},
      {"empty paths", true, "", "", "", 3044},
      {"repair garbage", false, dir + "/garbage.dat", "", "", 3343},
      {"repair SQLite file not ours", false, rawSqlite, "", "", 3343},
      {"repair missing file", false, dir + "/missing.dat", "", "", 3024},
      {"repair empty path", false, "", "", "", 3044},
  };
  for (const Case& c : cases) {
    // A repair takes just the source, which is why its rows leave destination and connect empty.
    const int state = c.isCompact ? compact(c.source, c.destination, c.connect) : repair(c.source);
    EXPECT_EQ(state, c.state) << c.name;
    EXPECT_EQ(filesIn(dir), filesBefore) << c.name;
    for (const auto& [f, bytes] : contents) {
      EXPECT_EQ(servicetest::readAll(dir + '/' + f), bytes) << c.name << ": " << f.toStdString();
    }
  }
}

// Child: holds a database open exclusively until its standard input closes.
TEST(DatabaseHolder, DISABLED_HoldsExclusively) {
  // The parent passes the path in the environment; the file stays held until db is destroyed at
  // the end of this test.
  dao::Database db = dao::Database::open(qEnvironmentVariable("HOLD_PATH"), true, false, kConnect);
  std::printf("HOLDING\n");
  // Output to a pipe is buffered, so without the flush the parent would wait for a word that had
  // not left this process.
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
}

TEST_F(DatabaseWorker, FileHeldByAnotherProcessGives3051) {
  const QString path = filledArchive(dir, 10);
  const QByteArray before = servicetest::readAll(path);
  QProcess holder;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOLD_PATH", path);
  holder.setProcessEnvironment(env);
  // The test program starts itself a second time; a disabled test runs only with the extra flag,
  // even when the filter names it.
  holder.start(QCoreApplication::applicationFilePath(),
               {"--gtest_filter=DatabaseHolder.DISABLED_HoldsExclusively",
                "--gtest_also_run_disabled_tests"});
  ASSERT_TRUE(holder.waitForStarted());
  ASSERT_TRUE(servicetest::eventually([&] {
    holder.waitForReadyRead(50);
    // peek leaves the output in the buffer, so a word that arrives in pieces is still found, and
    // readAll can show the text after a failure.
    return holder.peek(1 << 16).contains("HOLDING");
  })) << holder.readAll().toStdString();

  EXPECT_EQ(compact(path, dir + "/out.dat", kConnect), dao::err::FileInUse);
  EXPECT_EQ(repair(path), dao::err::FileInUse);
  // Closing the pipe gives the child's getchar its EOF; the child then leaves its loop, lets go of
  // the database and exits.
  holder.closeWriteChannel();
  ASSERT_TRUE(holder.waitForFinished());
  EXPECT_EQ(holder.exitCode(), 0);
  EXPECT_EQ(servicetest::readAll(path), before);
  EXPECT_FALSE(QFileInfo::exists(dir + "/out.dat"));
  EXPECT_EQ(compact(path, dir + "/out.dat", kConnect), 0);  // free again
}

// Child: with the address space nearly used up no thread can get a stack.
// The state must not stay -1.
TEST_F(DatabaseWorker, DISABLED_WorkerThatCannotStart) {
  const QString log = dir + "/sortavo.log";
  lib.enableLog(utf8(log).c_str());
  // Converted before the limit is set, since there is little room for allocations afterwards.
  const std::string source = utf8(dir + "/a.dat"), target = utf8(dir + "/b.dat");
  const QString attachment = dir + "/scan.tif";
  writeFile(attachment, "scan");
  long pages = 0;
  // The first number in statm is the size of the whole address space in pages, the quantity that
  // RLIMIT_AS limits.
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  ASSERT_GT(pages, 0);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_AS, &old), 0);
  // Only the soft limit is lowered; the hard limit stays as it was, so the process may raise the
  // soft one again.
  rlimit tight = old;
  // Leaves 512 KB above the present size, enough for small allocations but not for a usual thread
  // stack. With 50000 pages of 4096 bytes the limit is 204800000 + 524288 = 205324288.
  tight.rlim_cur = rlim_t(pages) * ::sysconf(_SC_PAGESIZE) + 512 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
  lib.compact(source.c_str(), target.c_str(), "");
  // Read once without waiting: when no thread starts, the failure is stored before Compact
  // returns.
  const int state = lib.threadState();
  // A mail whose thread cannot start was not handed over: its files go at once.
  lib.mailAttach(utf8(attachment).c_str());
  lib.mailSend("archive@example.org", "", "", 1);
  ::setrlimit(RLIMIT_AS, &old);
  lib.disableLog();
  // The checks come after the old limit is back, because they allocate memory themselves.
  EXPECT_EQ(state, dao::err::ResourceExceeded);
  // The log adds no line end of its own, so the text after the MAPI code follows on the same line.
  EXPECT_EQ(servicetest::readAll(log),
            QByteArray("Compact: Unable to start thread return value = 3035\r\n"
                       "Mail: Unable to start thread\r\n"
                       "E-mail kon niet worden verstuurd!\r\n\r\n MAPI code: 2"
                       "Mail: Removing temporary files...\r\n"));
  EXPECT_FALSE(QFileInfo::exists(attachment));
}

TEST_F(DatabaseWorker, WorkerThatCannotStart) {
  // The lowered limit applies to a whole process, so the child takes it and the other tests keep
  // their memory.
  const auto result = testsupport::runChildTest("DatabaseWorker.DISABLED_WorkerThatCannotStart");
  EXPECT_TRUE(result.passed()) << result.output.toStdString();
}

}  // namespace
