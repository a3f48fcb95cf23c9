#pragma once
// The deadlines of waits that only guard against a hang: a wait polls for
// its condition and ends as soon as it holds, so a deadline never times a
// healthy run, it only stops a hung one. The sanitized build runs every
// program several times slower, on a busy machine slower again: its
// deadlines are stretched by the same factor as its test time-outs
// (cmake/SortavoTesting.cmake).

namespace testsupport {

#if defined(SORTAVO_SANITIZE)
inline constexpr int kSlowBuildFactor = 5;
#else
inline constexpr int kSlowBuildFactor = 1;
#endif

// `ms`, a deadline generous for this build's normal run, stretched for a
// slow build.
constexpr int hangGuardMs(int ms) { return ms * kSlowBuildFactor; }

}  // namespace testsupport
