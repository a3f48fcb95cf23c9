/*
 * Defines the program-wide values with the defaults they hold until start-up sets them; the texts
 * start out empty.
 */
#include "foundations/program_state/program_globals.h"

std::uint8_t g_nLogLevel = 0;
bool g_bDebugWindow = false;
QString g_sLogFile;
bool g_bSplashActive = false;
bool g_bEcfMode = false;
QString g_sHelpFile;
QString g_sLastExportLocation;
bool g_bEcfHidden = false;
QString g_sConfiguredDatabase;
std::int16_t g_nJpgQuality = -2;
bool g_bSetStateEnabled = true;
bool g_bActivated = false;
bool g_bEcfDatabaseLoaded = false;
