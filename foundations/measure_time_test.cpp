#include "foundations/measure_time.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <cmath>

namespace {

TEST(Stopwatch, ElapsedIsRoundedToTheSetDecimals) {
  CMeasureTime watch;
  QThread::msleep(30);
  watch.Precition(0);
  const float whole = watch.Elapsed();
  EXPECT_EQ(whole, std::round(whole));
  watch.Precition(2);
  const float hundredths = watch.Elapsed();
  EXPECT_GE(hundredths, 0.03f);
  EXPECT_NEAR(hundredths * 100, std::round(hundredths * 100), 1e-3);
}

TEST(Stopwatch, ResetStartsAgain) {
  CMeasureTime watch;
  watch.Precition(3);
  QThread::msleep(200);
  const float before = watch.Elapsed();
  EXPECT_GE(before, 0.2f);
  // Measured from just before the reset, the watch cannot show more than this clock
  // (one millisecond for the rounding), however long the thread is held up here.
  QElapsedTimer sinceReset;
  sinceReset.start();
  watch.Reset();
  const float after = watch.Elapsed();
  const qint64 bound = sinceReset.elapsed() + 1;
  EXPECT_GE(after, 0.0f);
  EXPECT_LE(after, bound / 1000.0f + 1e-4f);
}

}  // namespace
