/*
 * Drives window-closing tests on a real X desktop. The desktop is made ready first, so that
 * openbox manages the windows and lock waits pump events. That pumping lets a zero-interval timer
 * click the close button while work is still on the stack, and the outcome is left in public flags
 * for the test to read.
 */
#include "shell/testing/close_during_work.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include "platform/imaging/image_holder.h"
#include "platform/ui/lock_wait_pump.h"
#include "testsupport/hang_guard.h"
#include "testsupport/virtual_display.h"

namespace shelltest {

ManagedDesktop StartManagedDesktop(QProcess& wm) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb"))
    return {false, true, QStringLiteral("no X display")};
  if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
    return {false, true, QStringLiteral("xdotool is not installed")};
  if (!testsupport::startOpenbox(wm)) return {false, false, QStringLiteral("openbox did not start")};
  ui::InstallLockWaitPump();
  QWidget first;
  if (!testsupport::showManaged(first))
    return {false, false, QStringLiteral("openbox did not take a window over")};
  return {true, false, QString()};
}

bool WriteBlankFaxPages(const QString& path, int pages) {
  for (int p = 0; p < pages; ++p) {
    imaging::ImageHolder page;
    // A4 is 210 x 297 mm, so at 150 dpi the width is 210 / 25.4 * 150 = 1240 pixels and the height
    // 1754.
    page.ImgCreate(1240, 1754, 1);
    if (page.ImgSave(path, imaging::kFormatTiffFile, 1, 0, 1) != 0) return false;
  }
  return true;
}

bool WindowShown(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QLatin1String(name) && w->isVisible()) return true;
  }
  return false;
}

CloseDuringWork::CloseDuringWork(QWidget& window, std::function<bool()> underWay,
                                 std::function<void()> thenInWork) {
  connect(&timer_, &QTimer::timeout, this,
          [this, &window, underWay = std::move(underWay), thenInWork = std::move(thenInWork)] {
            if (!underWay()) return;
            // Stopped before the click because the wait below handles events itself; a running
            // timer would enter this handler again and click twice.
            timer_.stop();
            clicked = closeButton_.clickCloseButton(window);
            arrived = clicked && QTest::qWaitFor([this] { return closeButton_.arrived(); },
                                                 testsupport::hangGuardMs(30000));
            // Read before thenInWork runs, so that nothing it does can change the answer.
            stillWorking = underWay();
            if (arrived && thenInWork) thenInWork();
          });
  // At every turn of any pumping: the work may pump only a few times.
  timer_.start(0);
}

bool RunProgramLoopUntil(const std::function<void()>& first, const std::function<bool()>& done,
                         int guardMs) {
  QEventLoop loop;
  bool held = true;
  // Queued, not called, so that it runs inside loop.exec().
  if (first) QTimer::singleShot(0, &loop, first);
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (!done()) return;
    held = false;
    loop.quit();
  });
  look.start(20);
  QTimer::singleShot(guardMs, &loop, &QEventLoop::quit);
  loop.exec();
  // If the guard ended the loop, held is still true and done is asked once more, so a condition
  // met since the last 20 ms look still counts.
  return !held || done();
}

}  // namespace shelltest
