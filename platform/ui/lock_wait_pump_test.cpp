// While a statement waits for another program's lock, the windows paint
// under the busy pointer, and no timer fires (a command of the channel runs
// from one), nor does the waiting connection take a statement.
#include "platform/ui/lock_wait_pump.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/dao/dao_test_util.h"
#include "platform/dao/database.h"
#include "platform/dao/lock_wait.h"
#include "platform/dao/test_lock_wait_bounds.h"

namespace {

class Painted : public QWidget {
 public:
  std::atomic<int> paints{0};
  bool busyPointerSeen = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), Qt::white);
    if (QGuiApplication::overrideCursor() &&
        QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor) {
      busyPointerSeen = true;
    }
    ++paints;
  }
};

TEST(LockWaitPump, TheWindowPaintsUnderTheBusyPointerWhileAWriteWaits) {
  const daotest::ScopedLockWaitBounds bounds({.readMs = 4000, .writeMs = 30000});
  ui::InstallLockWaitPump();
  const QString path = daotest::makeItemsDatabase(daotest::scratch());
  dao::Database db = dao::Database::open(path, false, false, daotest::kConnect);

  Painted window;
  window.resize(200, 120);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::processEvents();

  // Another program's write, let go once the window has painted during the
  // wait (or after ten seconds, when it never does).
  std::atomic<bool> held{false};
  const int paintsBefore = window.paints;
  std::thread other([&] {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    held = true;
    for (int i = 0; i < 5000 && window.paints == paintsBefore; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
  });
  while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  int timerShots = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++timerShots; });
  timer.start(5);
  window.update();
  const long long written = db.execute("INSERT INTO Items (Name, Code) VALUES ('w', 'w')");
  const int shotsDuringWait = timerShots;
  other.join();
  timer.stop();

  EXPECT_EQ(written, 1);
  EXPECT_GT(window.paints, paintsBefore);
  EXPECT_TRUE(window.busyPointerSeen);
  EXPECT_EQ(shotsDuringWait, 0);
  // The pointer is the user's again once the program is back in its loop.
  for (int i = 0; i < 100 && QGuiApplication::overrideCursor(); ++i) QTest::qWait(5);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  dao::setLockWaitHook({});
}

}  // namespace
