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

}  // namespace bench
