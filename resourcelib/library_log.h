#pragma once
// The library's own log switch: one file chosen by the caller, to which the
// workers append their lines. Only reached through the exports, so the
// library is pinned before any of this exists.

#include <string>
#include <string_view>

namespace trov5wui {

// An empty path (or one of a single character) writes nothing.
void SetLogFile(std::string path);

// Appends text to the log file as it stands, each "\n" stored as CR LF; no
// time stamp, no line end of its own. The file is opened and closed for each
// text and created when missing; a file that will not open loses the text.
// Texts never interleave, and once SetLogFile has returned no text goes to
// the file it replaced.
void AppendLog(std::string_view text) noexcept;

}  // namespace trov5wui
