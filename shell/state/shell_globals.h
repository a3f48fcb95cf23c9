#pragma once
// Program-wide values owned by the shell: set during start-up, read by every
// layer. User-interface thread only.

#include <QString>
#include <cstdint>

// LogLevel setting read once at start; 0 writes no log file outside debug mode.
extern std::uint8_t g_nLogLevel;
// Debug mode: LogLevel 3 or more, or the switch "debug". Other code may clear
// it for the length of one operation.
extern bool g_bDebugWindow;
// Full path of the log file: the program folder and "sortavo.log".
extern QString g_sLogFile;
// True from the start of the start-up window until the main window hides it.
extern bool g_bSplashActive;
// Command mode: started with the switch "ecf".
extern bool g_bEcfMode;
// The help file: the program folder and "Help/sortavo5.chm".
extern QString g_sHelpFile;
// The folder last chosen in the folder picker.
extern QString g_sLastExportLocation;
