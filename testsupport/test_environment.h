#pragma once
// The private world of one test process: its own settings folder
// (XDG_CONFIG_HOME), temporary folder (TMPDIR), runtime folder
// (XDG_RUNTIME_DIR) and data folder (XDG_DATA_HOME, where desktop entries
// go), made before anything reads them and removed at exit.

#include <QString>

namespace testsupport {

// Creates the folders and sets the environment; called once by the test main
// before the QApplication exists. Safe to call again (does nothing then).
void setUpProcessEnvironment();

// Removes the folders; called by the test main after the tests ran.
void tearDownProcessEnvironment();

// The root of this process's private folders; settings, temp and runtime
// folders lie below it.
QString processRoot();
QString settingsDir();
QString tempDir();
QString runtimeDir();
QString dataDir();
// The program's settings file below settingsDir(), where Registry keeps its
// values.
QString programSettingsFile();

// A fresh, empty folder below the process's temporary folder, for one test.
QString makeScratchDir(const QString& hint = QStringLiteral("case"));

}  // namespace testsupport
