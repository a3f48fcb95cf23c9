// The window manager's close (Alt+F4 under openbox) while a statement waits
// for another program's lock: held back with the user's other input during
// the wait, it is carried out once the wait is over and the work that
// waited has ended, with no further input: whether a box comes up first,
// whether the window refuses closes while that work goes on, whether
// nothing follows the wait at all.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <utility>

#include "platform/dao/dao_error.h"
#include "platform/dao/dao_test_util.h"
#include "platform/dao/database.h"
#include "platform/dao/lock_wait.h"
#include "platform/dao/test_lock_wait_bounds.h"
#include "platform/ui/lock_wait_pump.h"
#include "platform/ui/message_box.h"
#include "testsupport/hang_guard.h"
#include "testsupport/message_box_answerer.h"
#include "testsupport/other_program_hold.h"
#include "testsupport/virtual_display.h"
#include "testsupport/window_manager_close.h"

namespace {

// A program's main window as the programs make theirs: a close during a
// wait, or one asked during a wait that comes while its work goes on, is
// taken once that is over; any other close while it works is refused.
class MainLike : public QWidget {
 public:
  bool working = false;
  int accepted = 0;
  int putOffWhileWorking = 0;
  bool acceptedWhileWorking = false;
  bool acceptedInWait = false;
  // Set while a statement waits: the close is asked then, once.
  std::function<void()> onPaintInWait;

 protected:
  void closeEvent(QCloseEvent* event) override {
    const auto busy = [this] { return working; };
    if (dao::lockWaitActive() || (ui::CloseAskedDuringWait() && busy())) {
      if (!dao::lockWaitActive()) ++putOffWhileWorking;
      event->ignore();
      ui::CloseAfterLockWait(
          *this, [this] { close(); }, busy);
      return;
    }
    if (working) {
      event->ignore();
      return;
    }
    ++accepted;
    acceptedWhileWorking = working;
    acceptedInWait = dao::lockWaitActive();
    event->accept();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), Qt::white);
    if (!dao::lockWaitActive()) return;
    if (onPaintInWait) {
      const std::function<void()> step = onPaintInWait;
      step();
    }
    update();
  }
};

}  // namespace

// The child, on a virtual display managed by openbox.
TEST(LockWaitClose, DISABLED_AWindowManagersCloseDuringAWaitUnderOpenbox) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "no X display";
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is not installed";
  QProcess wm;
  ASSERT_TRUE(testsupport::startOpenbox(wm)) << "openbox did not start";
  ui::InstallLockWaitPump();
  const QString path = daotest::makeItemsDatabase(daotest::scratch());
  dao::Database db = dao::Database::open(path, false, false, daotest::kConnect);

  const struct Case {
    const char* what;
    bool box;      // the wait's failure is told in a box
    bool working;  // the window refuses closes until the work ends
  } cases[] = {
      {"nothing follows the wait (the command channel's shown window)", false, false},
      {"a box follows the wait", true, false},
      {"a box follows the wait and the work goes on after it", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MainLike window;
    window.setWindowTitle(QStringLiteral("Main"));
    window.resize(300, 200);
    ASSERT_TRUE(testsupport::showManaged(window)) << "openbox did not take the window over";
    ASSERT_TRUE(testsupport::giveFocus(testsupport::xWindowId(window)));

    const daotest::ScopedLockWaitBounds bounds({.readMs = 4000, .writeMs = 60000});
    testsupport::OtherProgramHold other(path);
    ASSERT_TRUE(other.held()) << other.output().toStdString();
    testsupport::WindowManagerClose altF4;
    bool asked = false;
    // Alt+F4 as the user presses it, while the statement waits; once the
    // close has reached the program, the wait runs out at its next step.
    window.onPaintInWait = [&] {
      asked = altF4.press();
      window.onPaintInWait = [&] {
        if (altF4.arrived()) dao::setLockWaitBounds({.readMs = 4000, .writeMs = 0});
      };
    };
    window.working = c.working;
    window.update();
    const int failed =
        daotest::errorOf([&] { db.execute("INSERT INTO Items (Name) VALUES ('w')"); });
    ASSERT_TRUE(asked);
    EXPECT_EQ(failed, dao::err::Locked);
    EXPECT_TRUE(window.isVisible());
    window.onPaintInWait = {};
    if (c.box) {
      testsupport::MessageBoxAnswerer answerer({testsupport::MessageBoxAnswer()},
                                               testsupport::MessageBoxAnswerer::When::OnceShown);
      ui::MsgBox(QStringLiteral("The wait ran out."), QMessageBox::Warning);
      EXPECT_EQ(answerer.boxes().size(), 1);
    }
    if (c.working) {
      // The work goes on a while after the box: the close comes meanwhile
      // and waits for its end (a guard against a hang only).
      static_cast<void>(QTest::qWaitFor([&] { return window.putOffWhileWorking > 0; },
                                        testsupport::hangGuardMs(20000)));
      EXPECT_EQ(window.putOffWhileWorking, 1);
      EXPECT_TRUE(window.isVisible());
    }
    window.working = false;
    // A guard against a hang only: the close comes without any input.
    static_cast<void>(
        QTest::qWaitFor([&] { return !window.isVisible(); }, testsupport::hangGuardMs(20000)));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.accepted, 1);
    EXPECT_FALSE(window.acceptedWhileWorking);
    EXPECT_FALSE(window.acceptedInWait);
    other.release();
  }
  testsupport::endUnderOpenbox(wm, "closes during waits looked at");
}

TEST(LockWaitClose, AWindowManagersCloseDuringAWaitIsCarriedOutAfterIt) {
  testsupport::expectChildOnVirtualDisplayPassed(
      QStringLiteral("LockWaitClose.DISABLED_AWindowManagersCloseDuringAWaitUnderOpenbox"),
      testsupport::hangGuardMs(240000), "closes during waits looked at");
}
