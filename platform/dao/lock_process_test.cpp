// What another process sees of an open database: an exclusive open keeps it
// out at once, without waiting; a file it may not write is refused for a
// read-write open. The other process is this test program run again for the
// disabled helper case below.

#include <dlfcn.h>
#include <grp.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "platform/dao/dao_test_util.h"
#include "platform/dao/database.h"
#include "testsupport/child_test.h"
#include "testsupport/test_environment.h"

using daotest::kConnect;

namespace {

constexpr int kCannotDrop = -2;

// Opens DAO_CHILD_PATH in the mode DAO_CHILD_MODE and prints the error
// number (0 for success). With DAO_CHILD_DROP set, it first gives up root.
TEST(DaoChild, DISABLED_Open) {
  const QString path = qEnvironmentVariable("DAO_CHILD_PATH");
  const QString mode = qEnvironmentVariable("DAO_CHILD_MODE");
  if (qEnvironmentVariableIsSet("DAO_CHILD_DROP") && ::geteuid() == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
      std::printf("RESULT=%d\n", kCannotDrop);
      return;
    }
  }
  int result = 0;
  if (mode == "readonly-text") {
    try {
      dao::Database::open(path, false, true, kConnect).close();
    } catch (const dao::DaoError& e) {
      std::printf("TEXT=%s\n", e.description().toUtf8().constData());
      result = e.number();
    }
  } else if (mode == "sqlite") {
    // A plain SQLite reader, to see the lock SQLite itself holds.
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    result = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  } else {
    result = daotest::errorOf([&] {
      dao::Database::open(path, mode == "exclusive", mode == "readonly", kConnect).close();
    });
  }
  std::printf("RESULT=%d\n", result);
  std::fflush(stdout);
}

// Changes many rows in one transaction, enough for SQLite to write pages to
// the file before the commit, and dies there: the file is left with a hot
// journal, as after a crash or a power cut.
TEST(DaoChild, DISABLED_DieWhileWriting) {
  dao::Database db = dao::Database::open(qEnvironmentVariable("DAO_CHILD_PATH"), false, false,
                                         kConnect);
  db.beginTrans();
  db.execute("UPDATE Items SET Name = 'half written', Data = ?1", {QByteArray(20000, 'x')});
  std::fflush(stdout);
  ::kill(::getpid(), SIGKILL);
}

int openFromChild(const QString& path, const QString& mode, bool dropRoot = false) {
  QStringList env = {"DAO_CHILD_PATH=" + path, "DAO_CHILD_MODE=" + mode};
  if (dropRoot) env.append("DAO_CHILD_DROP=1");
  const auto child = testsupport::runChildTest("DaoChild.DISABLED_Open", 15000, env);
  const qsizetype at = child.output.indexOf("RESULT=");
  if (at < 0) {
    ADD_FAILURE() << "the child gave no result: " << child.output.toStdString();
    return -1;
  }
  return child.output.mid(at + 7).section('\n', 0, 0).toInt();
}

TEST(LockAcrossProcesses, ExclusiveOpenIsSeenByAnotherProcess) {
  const QString path = daotest::makeItemsDatabase(daotest::scratch());
  {
    dao::Database holder = dao::Database::open(path, true, false, kConnect);
    EXPECT_EQ(openFromChild(path, "shared"), 3051);
    EXPECT_EQ(openFromChild(path, "readonly"), 3051);
    EXPECT_EQ(openFromChild(path, "exclusive"), 3051);
    EXPECT_EQ(openFromChild(path, "sqlite"), SQLITE_BUSY);
  }
  {
    dao::Database holder =
        dao::Database::open(path, true, true, kConnect);  // exclusive and read-only
    EXPECT_EQ(openFromChild(path, "shared"), 3051);
    EXPECT_EQ(openFromChild(path, "sqlite"), SQLITE_BUSY);
  }
  {
    dao::Database shared = dao::Database::open(path, false, false, kConnect);
    EXPECT_EQ(openFromChild(path, "exclusive"), 3051);
    EXPECT_EQ(openFromChild(path, "shared"), 0);
  }
  EXPECT_EQ(openFromChild(path, "exclusive"), 0);
}

// Makes the folders down to dir passable for another user for the duration.
class OtherUserAccess {
 public:
  explicit OtherUserAccess(const QString& dir) {
    for (QString d = dir; d.startsWith(testsupport::processRoot());
         d = QFileInfo(d).absolutePath()) {
      struct stat st {};
      ::stat(QFile::encodeName(d).constData(), &st);
      saved_.push_back({d, st.st_mode & 07777});
      ::chmod(QFile::encodeName(d).constData(), (st.st_mode & 07777) | 0755);
      if (d == testsupport::processRoot()) break;
    }
  }
  ~OtherUserAccess() {
    for (const auto& [d, mode] : saved_) ::chmod(QFile::encodeName(d).constData(), mode);
  }

 private:
  std::vector<std::pair<QString, mode_t>> saved_;
};

TEST(LockAcrossProcesses, FilesWeMayNotWriteOpenOnlyReadOnly) {
  const QString dir = daotest::scratch();
  const QString path = daotest::makeItemsDatabase(dir);
  const QByteArray before = daotest::readFile(path);
  OtherUserAccess access(dir);
  // The child gives up root, for whom no permission bit counts.
  ::chmod(QFile::encodeName(path).constData(), 0444);
  const int first = openFromChild(path, "shared", true);
  if (first == kCannotDrop) GTEST_SKIP() << "this system lets no process give up root";
  EXPECT_EQ(first, 3051);
  EXPECT_EQ(openFromChild(path, "exclusive", true), 3051);
  EXPECT_EQ(openFromChild(path, "readonly", true), 0);

  ::chmod(QFile::encodeName(path).constData(), 0666);
  ::chmod(QFile::encodeName(dir).constData(), 0555);  // no room for the journal
  EXPECT_EQ(openFromChild(path, "shared", true), 3051);
  EXPECT_EQ(openFromChild(path, "readonly", true), 0);
  ::chmod(QFile::encodeName(dir).constData(), 0755);
  EXPECT_EQ(daotest::readFile(path), before);
}

QString filledItems(const QString& dir) {
  const QString path = daotest::makeItemsDatabase(dir);
  dao::Database db = dao::Database::open(path, false, false, kConnect);
  db.beginTrans();
  for (int i = 0; i < 300; ++i) db.execute("INSERT INTO Items(Name) VALUES (?1)", {i});
  db.commitTrans();
  return path;
}

void dieWhileWriting(const QString& path) {
  testsupport::runChildTest("DaoChild.DISABLED_DieWhileWriting", 15000,
                            {"DAO_CHILD_PATH=" + path});
  ASSERT_GT(QFileInfo(path + "-journal").size(), 0) << "the writer left no journal";
}

TEST(CrashedWriter, ReadOnlyOpenRollsBackWhenItMayWrite) {
  const QString path = filledItems(daotest::scratch());
  dieWhileWriting(path);
  dao::Database db = dao::Database::open(path, false, true, kConnect);
  EXPECT_EQ(db.openRecordset("SELECT count(*) AS N FROM Items WHERE Name = 'half written'")
                .value("N")
                .toInt(),
            0);
  EXPECT_EQ(db.openRecordset("SELECT count(*) AS N FROM Items").value("N").toInt(), 300);
  EXPECT_FALSE(QFileInfo::exists(path + "-journal"));
}

// The writer died after its first page, whose header counts pages the file
// does not have yet: every kind of open rolls the journal back before it
// judges the header.
TEST(CrashedWriter, AHeaderAheadOfTheFileIsRolledBackBeforeItIsJudged) {
  for (const auto& [exclusive, readOnly] : {std::pair{false, true}, {true, false}, {false, false}}) {
    SCOPED_TRACE(std::string(exclusive ? "exclusive" : "shared") + (readOnly ? ", read-only" : ""));
    const QString path = filledItems(daotest::scratch());
    dieWhileWriting(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray head = file.read(100);
    const auto be32 = [&](int at) {
      return quint32(uchar(head[at])) << 24 | quint32(uchar(head[at + 1])) << 16 |
             quint32(uchar(head[at + 2])) << 8 | quint32(uchar(head[at + 3]));
    };
    const quint32 pageSize = be32(16) >> 16;
    const quint32 ahead = quint32(file.size() / pageSize) + 8;
    for (int i = 0; i < 4; ++i) head[28 + i] = char(ahead >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) head[92 + i] = head[24 + i];  // the count is current
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(head), 100);
    file.close();
    dao::Database db = dao::Database::open(path, exclusive, readOnly, kConnect);
    EXPECT_EQ(db.openRecordset("SELECT count(*) AS N FROM Items").value("N").toInt(), 300);
    EXPECT_EQ(db.openRecordset("SELECT count(*) AS N FROM Items WHERE Name = 'half written'").value("N").toInt(), 0);
  }
}

TEST(CrashedWriter, ReadOnlyOpenWithoutWriteAccessAsksForAWriter) {
  const QString dir = daotest::scratch();
  const QString path = filledItems(dir);
  dieWhileWriting(path);
  OtherUserAccess access(dir);
  ::chmod(QFile::encodeName(path).constData(), 0644);
  ::chmod(QFile::encodeName(path + "-journal").constData(), 0644);
  QStringList env = {"DAO_CHILD_PATH=" + path, "DAO_CHILD_MODE=readonly-text", "DAO_CHILD_DROP=1"};
  const auto child = testsupport::runChildTest("DaoChild.DISABLED_Open", 15000, env);
  if (child.output.contains(QString("RESULT=%1").arg(kCannotDrop))) {
    GTEST_SKIP() << "this system lets no process give up root";
  }
  EXPECT_TRUE(child.output.contains("RESULT=3051")) << child.output.toStdString();
  EXPECT_TRUE(child.output.contains("needs recovery by a program that may write"))
      << child.output.toStdString();
  // A writer recovers it.
  dao::Database db = dao::Database::open(path, false, false, kConnect);
  EXPECT_EQ(db.openRecordset("SELECT count(*) AS N FROM Items WHERE Name = 'half written'")
                .value("N")
                .toInt(),
            0);
}

// Another program's commit keeps the file busy for a moment: an open waits
// it out instead of calling the file held exclusively.
TEST(BusyFile, OpenWaitsOutAnotherWritersCommit) {
  const QString path = daotest::makeItemsDatabase(daotest::scratch());
  std::promise<void> locked;
  std::thread writer([&] {
    sqlite3* raw = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &raw);
    sqlite3_exec(raw, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    locked.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
  });
  locked.get_future().wait();
  const int shared = daotest::errorOf([&] { dao::Database::open(path, false, false, kConnect); });
  writer.join();
  EXPECT_EQ(shared, 0);
  // A hold through the layer is told at once, and apart from a busy file.
  dao::Database holder = dao::Database::open(path, true, false, kConnect);
  EXPECT_EQ(openFromChild(path, "shared"), 3051);
}

// A library loaded at run time uses the program's copy of the layer: its
// failed open of a file the program holds exclusively leaves the program's
// locks, SQLite's included, in place.
TEST(LoadedLibrary, FailedOpenKeepsTheHostsLocks) {
  const QString path = daotest::makeItemsDatabase(daotest::scratch());
  dao::Database holder = dao::Database::open(path, true, false, kConnect);
  const QString module =
      QCoreApplication::applicationDirPath() + "/testlibs/dao/libdao_probe_module.so";
  void* handle = ::dlopen(QFile::encodeName(module).constData(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << ::dlerror();
  using Probe = int (*)(const char*, int, const char*);
  auto probe = reinterpret_cast<Probe>(::dlsym(handle, "dao_probe_open"));
  ASSERT_NE(probe, nullptr);
  const QByteArray native = QFile::encodeName(path);
  EXPECT_EQ(probe(native.constData(), 0, ";PWD=s3cret"), 3051);
  EXPECT_EQ(probe(native.constData(), 1, ";PWD=s3cret"), 3051);
  EXPECT_EQ(openFromChild(path, "sqlite"), SQLITE_BUSY);
  EXPECT_EQ(openFromChild(path, "shared"), 3051);
  holder.close();
  EXPECT_EQ(probe(native.constData(), 1, ";PWD=s3cret"), 0);
  ::dlclose(handle);
}

}  // namespace
