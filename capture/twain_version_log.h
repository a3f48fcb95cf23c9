#pragma once
// The scanner library's version line of the scan dialog's detection. The
// main program only: the reader never looks for a scanner.

namespace capture {

// Logs "Twain file version = " and SANE's version, or, without SANE, the red
// line "Twain dll's were not found!".
void LogTwainVersion();

}  // namespace capture
