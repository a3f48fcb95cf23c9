#pragma once
// The crash marker: before each risky scanner step the capture code records
// a step number in ProgState and clears it afterwards. A number found at the
// next start means the last run died in that step; the start-up then moves
// TwainFlags to safer settings, so the next scan does not fail the same way.

#include <cstdint>

namespace User {

// TwainFlags bits the marker changes.
inline constexpr std::int32_t kTwainStandardDriver = 2;
inline constexpr std::int32_t kTwainSafeMode = 4;
inline constexpr std::int32_t kTwainNoInit = 8;

// Writes n as ProgState.
void SetProgState(std::int32_t n);

// Evaluates the marker left by the previous run, adjusts TwainFlags, logs the
// reason in red and resets ProgState to 0.
void CheckProgState();

// The TwainFlags that follow from a ProgState value, and the log line (empty
// for none).
struct ProgStateOutcome {
  std::int32_t twainFlags;
  const char* logLine;
};
ProgStateOutcome EvaluateProgState(std::int64_t progState, std::int32_t twainFlags);

}  // namespace User
