#pragma once
// The progress window's arithmetic: whole seconds and the estimate of the
// remaining time, apart from the window so it can be tested alone.

#include <cstdint>
#include <optional>

namespace dbmaint::ProgressTimes {

// To the nearest whole number, halves to the even one.
std::int32_t RoundHalfEven(double value);

enum class Left { Unknown, Keep, Estimate };
struct Remaining {
  Left what = Left::Unknown;
  std::int32_t seconds = 0;  // for Estimate
};

// What the remaining-time label shows at document `number` of `total`,
// `elapsed` seconds into the run: "???" before document 5 (before 4 within
// the first 3 seconds), an estimate on every third document or while the
// once-a-second refresh runs, else the text it has.
Remaining RemainingTime(std::int32_t number, std::int32_t total, std::int32_t elapsed,
                        bool timerRunning);

}  // namespace dbmaint::ProgressTimes
