// Waiting for another connection's lock: a write waits out another's long
// write, a read gives up sooner unless its task is going to write, a budget
// makes a task wait once, a request to end stops a wait at once, and the
// waiting connection refuses statements while its hook runs.

#include "platform/dao/lock_wait.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

#include "platform/dao/dao_test_util.h"
#include "platform/dao/database.h"
#include "testsupport/scoped_variable.h"

using daotest::kConnect;
using Clock = std::chrono::steady_clock;

namespace {

// Another connection, on a thread of its own, holding the file's lock the
// way another program's transaction does until it is let go.
class Holder {
 public:
  Holder(const QString& path, const char* begin) {
    std::atomic<bool> taken{false};
    thread_ = std::thread([this, path, begin, &taken] {
      sqlite3* raw = nullptr;
      sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
      held_ = sqlite3_exec(raw, begin, nullptr, nullptr, nullptr) == SQLITE_OK;
      taken = true;
      while (!release_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_close(raw);
    });
    while (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Holder() {
    release();
    thread_.join();
  }
  bool held() const { return held_; }
  void release() { release_ = true; }

 private:
  std::thread thread_;
  std::atomic<bool> release_{false};
  std::atomic<bool> held_{false};
};

class LockWait : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = dao::lockWaitBounds();
    path_ = daotest::makeItemsDatabase(daotest::scratch());
    db_ = dao::Database::open(path_, false, false, kConnect);
  }
  void TearDown() override {
    dao::setLockWaitHook({});
    dao::setLockWaitStop(nullptr);
    dao::setLockWaitBounds(saved_);
  }
  dao::LockWaitBounds saved_;
  QString path_;
  dao::Database db_;
};

TEST_F(LockWait, AWriteWaitsOutAnotherWriteLongerThanAReadWould) {
  dao::setLockWaitBounds({.readMs = 150, .writeMs = 60000});
  Holder other(path_, "BEGIN IMMEDIATE");
  ASSERT_TRUE(other.held());
  std::atomic<int> started{0};
  std::atomic<int> ticks{0};
  Clock::time_point first;
  dao::setLockWaitHook([&](dao::LockWaitPhase phase) {
    if (phase == dao::LockWaitPhase::Started && started++ == 0) first = Clock::now();
    ++ticks;
    // The other lets go well past the read's bound.
    if (Clock::now() - first > std::chrono::milliseconds(600)) other.release();
  });
  EXPECT_EQ(db_.execute("INSERT INTO Items (Name, Code) VALUES ('waited', 'w')"), 1);
  EXPECT_EQ(started, 1);
  EXPECT_GT(ticks, 1);
}

TEST_F(LockWait, AReadOfAHeldFileGivesUpAsHeld) {
  dao::setLockWaitBounds({.readMs = 150, .writeMs = 60000});
  Holder other(path_, "BEGIN EXCLUSIVE");
  ASSERT_TRUE(other.held());
  try {
    db_.openRecordset("SELECT count(*) AS N FROM Items").value("N");
    FAIL() << "read a file held exclusively";
  } catch (const dao::DaoError& e) {
    EXPECT_EQ(e.number(), dao::err::Locked);
    EXPECT_TRUE(e.held());
  }
}

// A task that is going to write (a command, a dialog's OK) waits for its
// file held whole as long as a write waits, its reads included; a plain
// read, or a task going to write another file, gives up after the read's
// bound.
TEST_F(LockWait, AReadOfATaskGoingToWriteItsFileWaitsAsLongAsAWrite) {
  dao::setLockWaitBounds({.readMs = 150, .writeMs = 60000});
  dao::Database otherFile = dao::Database::open(
      daotest::makeItemsDatabase(daotest::scratch(), QStringLiteral("other.dat")), false, false,
      kConnect);
  enum class Scope { None, ThisFile, AnotherFile };
  for (const Scope scope : {Scope::None, Scope::ThisFile, Scope::AnotherFile}) {
    SCOPED_TRACE(int(scope));
    Holder other(path_, "BEGIN EXCLUSIVE");
    ASSERT_TRUE(other.held());
    std::optional<Clock::time_point> first;
    dao::setLockWaitHook([&](dao::LockWaitPhase) {
      if (!first) first = Clock::now();
      // The other lets go well past the read's bound.
      if (Clock::now() - *first > std::chrono::milliseconds(600)) other.release();
    });
    std::optional<dao::LockWaitForWrite> goingToWrite;
    if (scope == Scope::ThisFile) goingToWrite.emplace(db_);
    if (scope == Scope::AnotherFile) goingToWrite.emplace(otherFile);
    const int error =
        daotest::errorOf([&] { db_.openRecordset("SELECT count(*) AS N FROM Items").value("N"); });
    EXPECT_EQ(error, scope == Scope::ThisFile ? 0 : dao::err::Locked);
  }
}

bool g_endRequested = false;
bool endRequested() { return g_endRequested; }

// The program is asked to end while a statement waits: the wait ends at
// once as one that ran out, and the task's later statements fail at once.
TEST_F(LockWait, ARequestToEndStopsTheWaitAtOnce) {
  dao::setLockWaitBounds({.readMs = 60000, .writeMs = 60000});
  g_endRequested = false;
  dao::setLockWaitStop(&endRequested);
  Holder other(path_, "BEGIN IMMEDIATE");
  ASSERT_TRUE(other.held());
  int ticks = 0;
  int ticksAfterRequest = 0;
  dao::setLockWaitHook([&](dao::LockWaitPhase) {
    if (g_endRequested) ++ticksAfterRequest;
    if (++ticks == 3) g_endRequested = true;
    // Without the request the write would get through once the other
    // lets go.
    if (ticks > 20) other.release();
  });
  dao::LockWaitBudget task(60000);
  EXPECT_EQ(
      daotest::errorOf([&] { db_.execute("INSERT INTO Items (Name, Code) VALUES ('a', 'a')"); }),
      dao::err::Locked);
  EXPECT_EQ(ticksAfterRequest, 0);
  EXPECT_TRUE(task.spent());
  EXPECT_EQ(
      daotest::errorOf([&] { db_.execute("INSERT INTO Items (Name, Code) VALUES ('b', 'b')"); }),
      dao::err::Locked);
  EXPECT_EQ(ticks, 3);
  g_endRequested = false;
}

// SORTAVO_WRITE_WAIT_MS: decimal milliseconds from 0 to the largest int;
// anything else is not used (and the program logs it).
TEST(WriteWaitVariable, OnlyDecimalMillisecondsWithinRangeAreUsable) {
  const testsupport::ScopedVariable variable("SORTAVO_WRITE_WAIT_MS");
  struct Case {
    const char* value;  // nullptr: unset
    bool usable;
    int ms;
  };
  const Case cases[] = {
      {nullptr, false, 0},
      {"8000", true, 8000},
      {"0", true, 0},
      {"2147483647", true, 2147483647},
      {"-5", false, 0},
      {"abc", false, 0},
      {"99999999999", false, 0},
      {"2147483648", false, 0},
      {"", false, 0},
      {" 300", false, 0},
      {"300ms", false, 0},
      {"0x10", false, 0},
      {"+7", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    variable.set(c.value);
    const dao::WriteWaitVariable v = dao::writeWaitVariable();
    EXPECT_EQ(v.set, c.value != nullptr);
    EXPECT_EQ(v.usable, c.usable);
    EXPECT_EQ(v.ms, c.ms);
    EXPECT_EQ(v.text, QString::fromLatin1(c.value ? c.value : ""));
  }
}

// The pages of one document: once a wait ran out, the next reads fail at
// once instead of waiting again, each.
TEST_F(LockWait, ABudgetMakesATaskWaitOnce) {
  dao::setLockWaitBounds({.readMs = 60000, .writeMs = 60000});
  Holder other(path_, "BEGIN EXCLUSIVE");
  ASSERT_TRUE(other.held());
  std::atomic<int> started{0};
  dao::setLockWaitHook([&](dao::LockWaitPhase phase) {
    if (phase == dao::LockWaitPhase::Started) ++started;
  });
  dao::LockWaitBudget budget(200);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(daotest::errorOf([&] { db_.openRecordset("SELECT Name FROM Items").eof(); }),
              dao::err::Locked)
        << "read " << i;
  }
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(budget.spent());
}

// A command or a dialog's OK that meets another program's hold in several
// statements, of its main database or another file, gives up once: the
// first wait spends the write's bound, and the rest fail at once. The next
// task has a bound of its own.
TEST_F(LockWait, TheWaitsOfATaskGoingToWriteTogetherStayWithinOneWritesBound) {
  dao::setLockWaitBounds({.readMs = 150, .writeMs = 400});
  dao::Database otherFile = dao::Database::open(
      daotest::makeItemsDatabase(daotest::scratch(), QStringLiteral("other.dat")), false, false,
      kConnect);
  Holder other(path_, "BEGIN EXCLUSIVE");
  Holder otherOfFile(otherFile.name(), "BEGIN EXCLUSIVE");
  ASSERT_TRUE(other.held());
  ASSERT_TRUE(otherOfFile.held());
  int started = 0;
  dao::setLockWaitHook([&](dao::LockWaitPhase phase) {
    if (phase == dao::LockWaitPhase::Started) ++started;
  });
  const struct {
    const char* what;
    std::function<void()> statement;
    int waits;  // the waits begun so far
  } steps[] = {
      {"a read", [&] { db_.openRecordset("SELECT Name FROM Items").eof(); }, 1},
      {"a write", [&] { db_.execute("INSERT INTO Items (Name, Code) VALUES ('w', 'w')"); }, 1},
      {"a read of another file", [&] { otherFile.openRecordset("SELECT Name FROM Items").eof(); },
       1},
      {"a write of another file",
       [&] { otherFile.execute("INSERT INTO Items (Name, Code) VALUES ('o', 'o')"); }, 1},
  };
  {
    const dao::LockWaitForWrite task(db_);
    for (const auto& step : steps) {
      SCOPED_TRACE(step.what);
      EXPECT_EQ(daotest::errorOf(step.statement), dao::err::Locked);
      EXPECT_EQ(started, step.waits);
    }
  }
  const dao::LockWaitForWrite nextTask(db_);
  EXPECT_EQ(daotest::errorOf(steps[0].statement), dao::err::Locked);
  EXPECT_EQ(started, 2);
}

// A wait that ends leaves the next one of the same task only what is left
// of the write's bound: a second hold that a fresh bound would outlast
// fails the task.
TEST_F(LockWait, AWaitThatEndsLeavesTheNextOnlyTheRestOfTheBound) {
  dao::setLockWaitBounds({.readMs = 150, .writeMs = 2000});
  const dao::LockWaitForWrite task(db_);
  // Each hold lets go once its own wait has lasted `releaseMs`: the first
  // after 1.4 s of the 2 s, the second after 1.3 s of a wait that has only
  // what the first left.
  for (const auto& [releaseMs, error] :
       {std::pair{1400, 0}, std::pair{1300, int(dao::err::Locked)}}) {
    SCOPED_TRACE(releaseMs);
    Holder other(path_, "BEGIN EXCLUSIVE");
    ASSERT_TRUE(other.held());
    std::optional<Clock::time_point> began;
    bool released = false;
    dao::setLockWaitHook([&](dao::LockWaitPhase) {
      if (!began) began = Clock::now();
      if (!released && Clock::now() - *began >= std::chrono::milliseconds(releaseMs)) {
        other.release();
        released = true;
      }
    });
    EXPECT_EQ(
        daotest::errorOf([&] { db_.execute("INSERT INTO Items (Name, Code) VALUES ('n', 'n')"); }),
        error);
    EXPECT_EQ(released, error == 0);
    dao::setLockWaitHook({});
  }
}

// A look that must not wait at all (a budget of 0) fails at once and leaves
// the allowances around it as they were: the task still waits for the hold.
// A clean-up apart from a task whose allowance is spent waits by its own;
// one within it does not wait.
TEST_F(LockWait, BudgetsSpendOnlyTheirOwnTasksAllowance) {
  dao::setLockWaitBounds({.readMs = 60000, .writeMs = 60000});
  const auto insert = [&] { db_.execute("INSERT INTO Items (Name, Code) VALUES ('b', 'b')"); };
  int started = 0;
  Holder* current = nullptr;
  dao::setLockWaitHook([&](dao::LockWaitPhase phase) {
    if (phase != dao::LockWaitPhase::Started) return;
    ++started;
    if (current) current->release();
  });
  {
    Holder other(path_, "BEGIN EXCLUSIVE");
    ASSERT_TRUE(other.held());
    const dao::LockWaitForWrite task(db_);
    dao::LockWaitBudget outer(60000);
    {
      dao::LockWaitBudget noWait(0);
      EXPECT_EQ(daotest::errorOf(insert), dao::err::Locked);
      EXPECT_TRUE(noWait.spent());
    }
    EXPECT_EQ(started, 0);
    EXPECT_FALSE(outer.spent());
    current = &other;
    EXPECT_EQ(daotest::errorOf(insert), 0);
    EXPECT_EQ(started, 1);
    current = nullptr;
  }
  for (const auto nesting : {dao::LockWaitNesting::Within, dao::LockWaitNesting::Apart}) {
    SCOPED_TRACE(int(nesting));
    Holder other(path_, "BEGIN EXCLUSIVE");
    ASSERT_TRUE(other.held());
    dao::setLockWaitBounds({.readMs = 60000, .writeMs = 100});
    const dao::LockWaitForWrite task(db_);
    EXPECT_EQ(daotest::errorOf(insert), dao::err::Locked);
    dao::setLockWaitBounds({.readMs = 60000, .writeMs = 60000});
    started = 0;
    current = &other;
    dao::LockWaitBudget cleanUp(60000, nesting);
    EXPECT_EQ(daotest::errorOf(insert),
              nesting == dao::LockWaitNesting::Apart ? 0 : int(dao::err::Locked));
    EXPECT_EQ(started, nesting == dao::LockWaitNesting::Apart ? 1 : 0);
    current = nullptr;
  }
}

// A command of the channel meets another program's hold once: under its
// task, the first wait that runs out (here for a part's own allowance, as
// the pages of one document have) ends it, and a later statement that
// meets a hold of another file fails at once, although the write scope's
// allowance would still cover a wait. A part of a task (Within) waits
// there again. A look that does not wait leaves the task as it was.
TEST_F(LockWait, ATaskMeetsAnotherProgramsHoldOnce) {
  dao::setLockWaitBounds({.readMs = 60000, .writeMs = 60000});
  dao::Database otherFile = dao::Database::open(
      daotest::makeItemsDatabase(daotest::scratch(), QStringLiteral("other.dat")), false, false,
      kConnect);
  const auto readOther = [&] { otherFile.openRecordset("SELECT Name FROM Items").eof(); };
  const auto insert = [&] { db_.execute("INSERT INTO Items (Name, Code) VALUES ('t', 't')"); };
  const struct {
    dao::LockWaitNesting nesting;
    int insertError;  // the later statement's
    int waits;        // begun in all
  } cases[] = {{dao::LockWaitNesting::Task, dao::err::Locked, 1},
               {dao::LockWaitNesting::Within, 0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.nesting));
    Holder other(path_, "BEGIN EXCLUSIVE");
    Holder otherOfFile(otherFile.name(), "BEGIN EXCLUSIVE");
    ASSERT_TRUE(other.held());
    ASSERT_TRUE(otherOfFile.held());
    int started = 0;
    // The second wait, if any, ends as the other program lets go.
    dao::setLockWaitHook([&](dao::LockWaitPhase phase) {
      if (phase == dao::LockWaitPhase::Started && ++started == 2) other.release();
    });
    const dao::LockWaitForWrite asWrite(db_);
    dao::LockWaitBudget task(60000, c.nesting);
    {
      dao::LockWaitBudget noWait(0);
      EXPECT_EQ(daotest::errorOf(readOther), dao::err::Locked);
    }
    EXPECT_EQ(started, 0);
    EXPECT_FALSE(task.spent());
    {
      dao::LockWaitBudget pages(150);
      EXPECT_EQ(daotest::errorOf(readOther), dao::err::Locked);
    }
    EXPECT_EQ(started, 1);
    EXPECT_EQ(task.spent(), c.nesting == dao::LockWaitNesting::Task);
    EXPECT_EQ(daotest::errorOf(insert), c.insertError);
    EXPECT_EQ(started, c.waits);
    dao::setLockWaitHook({});
  }
}

TEST_F(LockWait, TheWaitingConnectionRefusesStatementsFromItsHook) {
  dao::setLockWaitBounds({.readMs = 60000, .writeMs = 60000});
  Holder other(path_, "BEGIN IMMEDIATE");
  ASSERT_TRUE(other.held());
  int refused = 0;
  bool active = false;
  dao::setLockWaitHook([&](dao::LockWaitPhase) {
    active = dao::lockWaitActive();
    refused = daotest::errorOf([&] { db_.openRecordset("SELECT Name FROM Items").eof(); });
    other.release();
  });
  EXPECT_EQ(db_.execute("INSERT INTO Items (Name, Code) VALUES ('after', 'a')"), 1);
  EXPECT_EQ(refused, dao::err::Locked);
  EXPECT_TRUE(active);
  EXPECT_FALSE(dao::lockWaitActive());
}

TEST_F(LockWait, AFileHeldExclusivelyElsewhereIsTold) {
  db_.close();
  dao::Database holder = dao::Database::open(path_, true, false, kConnect);
  try {
    dao::Database::open(path_, false, true, kConnect);
    FAIL() << "opened a file held exclusively";
  } catch (const dao::DaoError& e) {
    EXPECT_EQ(e.number(), dao::err::FileInUse);
    EXPECT_TRUE(e.held());
  }
  try {
    dao::Database::open(path_ + ".missing", false, true, kConnect);
  } catch (const dao::DaoError& e) {
    EXPECT_FALSE(e.held());
  }
}

}  // namespace
