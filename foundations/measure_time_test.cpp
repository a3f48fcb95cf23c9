#include "foundations/measure_time.h"

#include <gtest/gtest.h>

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
  watch.Reset();
  const float after = watch.Elapsed();
  EXPECT_GE(after, 0.0f);
  EXPECT_LT(after, before);
}

}  // namespace
