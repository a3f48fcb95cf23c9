/*
 * Sets the precision of a stopwatch and reads it in seconds.
 */
#include "foundations/measure_time.h"

#include <algorithm>
#include <cmath>

void CMeasureTime::Precition(int decimals) { precition_ = std::clamp(decimals, 0, 7); }

float CMeasureTime::Elapsed() const {
  const double seconds = static_cast<double>(started_.nsecsElapsed()) / 1e9;
  // With 2 decimals the scale is 100: 1.2345 becomes 123.45, then 123, then 1.23.
  const double scale = std::pow(10.0, precition_);
  return static_cast<float>(std::round(seconds * scale) / scale);
}
