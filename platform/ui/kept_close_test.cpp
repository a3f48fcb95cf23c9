// A close that comes while the program works is kept and carried out once
// the work has ended: not inside the work's own pumping after its busy state
// ended, not under a box it shows at its end, not inside a worker's wait,
// but once the program's event loop is back; once only, and never after the
// window is gone.
#include "platform/ui/kept_close.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/ui/lock_wait_pump.h"
#include "platform/ui/message_box.h"
#include "testsupport/hang_guard.h"
#include "testsupport/message_box_answerer.h"

namespace {

// A main window as the programs make theirs: a close while it works is kept
// by `keep`; otherwise it closes.
class Working : public QWidget {
 public:
  using Keep = std::function<void(QWidget&, std::function<void()>, std::function<bool()>)>;
  explicit Working(Keep keep) : keep_(std::move(keep)) {}
  bool working = false;
  int asked = 0;  // closes carried out by the kept close
  int accepted = 0;

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (working) {
      event->ignore();
      keep_(
          *this,
          [this] {
            ++asked;
            close();
          },
          [this] { return working; });
      return;
    }
    ++accepted;
    event->accept();
  }

 private:
  Keep keep_;
};

// Pumps the events for `ms`, as a long loop does.
void pumpFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

const Working::Keep kDuringWork = [](QWidget& w, std::function<void()> close,
                                     std::function<bool()> working) {
  ui::CloseOnceIdle(w, std::move(close), std::move(working));
};
// A close asked during a wait for another program's lock that the work
// which waited still holds up.
const Working::Keep kAfterAWait = [](QWidget& w, std::function<void()> close,
                                     std::function<bool()> working) {
  ui::CloseAfterLockWait(w, std::move(close), std::move(working));
};

TEST(KeptClose, IsCarriedOutOnceTheProgramsLoopIsBackAfterTheWork) {
  const struct Case {
    const char* what;
    Working::Keep keep;
    // What the work does after its busy state ended, before it returns.
    std::function<void()> tail;
  } cases[] = {
      {"nothing follows", kDuringWork, [] {}},
      {"the work pumps events after its busy state", kDuringWork, [] { pumpFor(400); }},
      {"a box at the work's end", kDuringWork,
       [] { ui::MsgBox(QStringLiteral("2 files were not imported."), QMessageBox::Warning); }},
      {"a worker's wait in a loop of its own", kDuringWork,
       [] {
         QEventLoop wait;
         QTimer::singleShot(400, &wait, &QEventLoop::quit);
         wait.exec();
       }},
      {"asked during a wait, the work pumping after its busy state", kAfterAWait,
       [] { pumpFor(400); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::MessageBoxAnswerer boxes({QMessageBox::Ok},
                                          testsupport::MessageBoxAnswerer::When::OnceShown);
    Working window(c.keep);
    window.resize(200, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    bool returned = false;
    bool closedInWork = true;
    QEventLoop loop;
    // The command, run from the program's loop as a click runs it.
    QTimer::singleShot(0, &loop, [&] {
      window.working = true;
      // Twice: the closes asked meanwhile are one.
      window.close();
      window.close();
      pumpFor(200);
      window.working = false;
      c.tail();
      closedInWork = window.isHidden();
      returned = true;
    });
    QTimer gone;
    QObject::connect(&gone, &QTimer::timeout, &loop, [&] {
      if (returned && window.isHidden()) loop.quit();
    });
    gone.start(20);
    // A guard against a hang only.
    QTimer::singleShot(testsupport::hangGuardMs(30000), &loop, &QEventLoop::quit);
    loop.exec();

    EXPECT_FALSE(closedInWork);
    EXPECT_TRUE(window.isHidden());
    EXPECT_EQ(window.asked, 1);
    EXPECT_EQ(window.accepted, 1);
    EXPECT_FALSE(ui::CloseKept(window));
  }
}

// Outside every event loop (a start-up's own pumping) the kept close runs
// at the first look that finds the work over and no box up.
TEST(KeptClose, OutsideAnEventLoopItRunsOnceTheWorkIsOver) {
  Working window(kDuringWork);
  window.resize(200, 120);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.working = true;
  window.close();
  EXPECT_TRUE(ui::CloseKept(window));
  pumpFor(300);
  EXPECT_TRUE(window.isVisible());
  window.working = false;
  // A guard against a hang only.
  static_cast<void>(
      QTest::qWaitFor([&] { return window.isHidden(); }, testsupport::hangGuardMs(20000)));
  EXPECT_TRUE(window.isHidden());
  EXPECT_EQ(window.asked, 1);
  EXPECT_EQ(window.accepted, 1);
}

// A window gone before its work ended takes its kept close with it.
TEST(KeptClose, NothingRunsAfterTheWindowIsGone) {
  int asked = 0;
  bool working = true;
  {
    auto window = std::make_unique<QWidget>();
    ui::CloseOnceIdle(
        *window, [&] { ++asked; }, [&] { return working; });
    EXPECT_TRUE(ui::CloseKept(*window));
  }
  working = false;
  QEventLoop loop;
  QTimer::singleShot(400, &loop, &QEventLoop::quit);
  loop.exec();
  pumpFor(300);
  EXPECT_EQ(asked, 0);
}

}  // namespace
