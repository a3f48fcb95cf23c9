#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "foundations/user_utilities.h"

// Only the main program waits (its compaction); the reader is built without
// this file.
namespace User {
namespace {

// Longest wait taken, about eleven days: keeps the milliseconds in range.
constexpr double kLongestWaitSeconds = 1e6;

}  // namespace

void WaitSeconds(float seconds, bool keepAlive) {
  if (!(seconds > 0)) return;  // NaN included
  const auto milliseconds =
      static_cast<qint64>(std::llround(std::min<double>(seconds, kLongestWaitSeconds) * 1000.0));
  if (!keepAlive || !QCoreApplication::instance()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return;
  }
  QElapsedTimer clock;  // monotonic
  clock.start();
  while (clock.elapsed() < milliseconds) {
    // A nested loop ended early (the program asked all loops to quit) is
    // entered again until the time is up.
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(static_cast<int>(milliseconds - clock.elapsed()));
    loop.exec();
  }
}

}  // namespace User
