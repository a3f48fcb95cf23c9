#pragma once
// The settings and leftovers the main window's creation reads: JPEG quality,
// page cache, the configured database, the "multi_export" switch, the
// program's path and version, and a stale safety copy of a compaction or
// picture save that did not finish.

#include <QString>
#include <cstdint>

namespace shell {

// `JPGQuality` [-2]; a value outside -9..-1 (text values included) is -2.
std::int16_t ReadJpgQuality();
// `CacheSize` [20].
std::int32_t ReadCacheSize();
// `Database` [program folder + "/Scanbases/Scanbase30.dat"].
QString ReadConfiguredDatabase();
// `LastExportLocation` [program folder].
QString ReadLastExportLocation();
// The switch "multi_export" followed by the argument "1".
bool MultiExportRequested();
bool MultiExportRequested(const QString& argumentText);
// `Path` := the program folder, `Version` := "major.minor.revision".
void WriteProgramPathAndVersion();

// Removes "PICBCK.$$$" from `tempFolder` when anything has that name (a
// link is removed itself, never followed), logging the red line. True when
// something was removed.
bool DeleteStalePicBackup(const QString& tempFolder);

}  // namespace shell
