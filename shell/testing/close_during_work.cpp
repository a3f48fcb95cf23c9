#include "shell/testing/close_during_work.h"

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QWidget>

#include "testsupport/hang_guard.h"

namespace shelltest {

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
            timer_.stop();
            clicked = closeButton_.clickCloseButton(window);
            arrived = clicked && QTest::qWaitFor([this] { return closeButton_.arrived(); },
                                                 testsupport::hangGuardMs(30000));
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
  return !held || done();
}

}  // namespace shelltest
