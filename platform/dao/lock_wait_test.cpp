// Waiting for another connection's lock: a write waits out another's long
// write, a read gives up sooner, a budget makes a task wait once, and the
// waiting connection refuses statements while its hook runs.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/dao/dao_test_util.h"
#include "platform/dao/database.h"
#include "platform/dao/lock_wait.h"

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
