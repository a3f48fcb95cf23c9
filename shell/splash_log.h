#pragma once
// The log's part of the start-up, run first by the start-up window: reads
// LogLevel (0 when missing or outside 0-255), sets debug mode (LogLevel 3 or
// more, or the switch "-debug") and the log file (program folder and
// "sortavo.log"), then loads the debug window, which empties the log file.
// Outside debug mode the window is unloaded again at once, its place stored;
// in debug mode it stays shown.

namespace frmSplash {

void SetUpLog();

}  // namespace frmSplash
