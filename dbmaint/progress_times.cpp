/*
 * Rounds and estimates from its arguments alone, with no clock or stored state.
 */
#include "dbmaint/progress_times.h"

#include <cmath>
#include <limits>

namespace dbmaint::ProgressTimes {

std::int32_t RoundHalfEven(double value) {
  const double rounded = std::nearbyint(value);  // the default mode rounds halves to even
  // Written as a negation so that NaN, which fails every comparison, is caught here before the
  // cast.
  if (!(rounded > std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (!(rounded < std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return std::int32_t(rounded);
}

Remaining RemainingTime(std::int32_t number, std::int32_t total, std::int32_t elapsed,
                        bool timerRunning) {
  if (!(number > 4 || (number > 3 && elapsed > 3))) return {Left::Unknown, 0};
  if (number % 3 != 0 && !timerRunning) return {Left::Keep, 0};
  // Document 6 of 60 after 12 seconds: 60 * 12 / 6 - 12 = 108 seconds left.
  const double remaining = double(total) * double(elapsed) / double(number) - double(elapsed);
  return {Left::Estimate, RoundHalfEven(remaining)};
}

}  // namespace dbmaint::ProgressTimes
