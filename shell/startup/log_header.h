#pragma once
// The lines every run's log starts with: version and start time, processor,
// system, memory, and the drive the program lies on.

#include <QString>
#include <cstdint>

namespace shell {

// Writes the header for a program in `programFolder`. `freeBytes` is that
// drive's free space (taken before the drive line is written); -1 leaves
// the drive line open, so the next logged text continues it.
void WriteLogHeader(const QString& programFolder, std::int64_t freeBytes);
void WriteLogHeader();  // the program folder, its free space asked now

}  // namespace shell
