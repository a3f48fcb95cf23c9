#pragma once
// Program-wide values: set by the shell during start-up, read by every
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
// The help file: the manual's start page, "Help/sortavo5/index.htm" in the
// program folder.
extern QString g_sHelpFile;
// The folder last chosen in the folder picker.
extern QString g_sLastExportLocation;
// Command mode without a window: the switches "ecf" and "hidden" together.
extern bool g_bEcfHidden;
// The main database the settings name: `Database`, default the program
// folder's "Scanbases/Scanbase30.dat".
extern QString g_sConfiguredDatabase;
// JPEG quality of stored pages, -9 (best) to -1; -2 by default.
extern std::int16_t g_nJpgQuality;
// The command state may be recomputed; off while the first activation runs.
extern bool g_bSetStateEnabled;
// The main window's first activation has run.
extern bool g_bActivated;
// Command mode: a main database is open for the client's commands.
extern bool g_bEcfDatabaseLoaded;
