#pragma once
// The program's own version: major, minor and revision, set by the build
// (the project version). The log header, the caption and the updater's
// parameter file show it.

namespace shell {

inline constexpr int kVersionMajor = SORTAVO_VERSION_MAJOR;
inline constexpr int kVersionMinor = SORTAVO_VERSION_MINOR;
inline constexpr int kVersionRevision = SORTAVO_VERSION_REVISION;

}  // namespace shell
