#pragma once
// The benchmarks' smoke run (SORTAVO_BENCH_SMOKE=1, CI's bench-smoke step,
// scripts/bench-smoke.sh): every bench at its smallest sizes, to show that
// it runs, that its two sides agree on the result and that it prints its
// ratio. The figures of such a run mean nothing.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bench {

inline bool smoke() {
  static const bool on = [] {
    const char* v = std::getenv("SORTAVO_BENCH_SMOKE");
    return v && *v && std::strcmp(v, "0") != 0;
  }();
  return on;
}

// `full` in a real run, `small` in a smoke run.
inline int size(int full, int small) { return smoke() ? small : full; }

// Says so when the two sides of a comparison came to different results
// (the smoke step fails on the line); returns `same`.
inline bool agree(bool same, const std::string& what) {
  if (!same) {
    std::printf("DISAGREE: %s\n", what.c_str());
    std::fflush(stdout);
  }
  return same;
}

// One line for the table `make bench` ends with (scripts/run-benchmarks.sh):
// a goal, our figure and the anchor's (in `unit`), their ratio and the
// ratio the goal allows.
inline void goal(const std::string& name, double ours, double anchor, const std::string& unit,
                 double allowed) {
  const double ratio = anchor > 0 ? ours / anchor : 0.0;
  std::printf("GOAL|%s|%.2f %s|%.2f %s|%.2f|%.2f|%s\n", name.c_str(), ours, unit.c_str(), anchor,
              unit.c_str(), ratio, allowed, anchor > 0 && ratio <= allowed ? "met" : "not met");
  std::fflush(stdout);
}

}  // namespace bench
