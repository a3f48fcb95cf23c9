#pragma once
// The private world of one test process: its own settings folder
// (XDG_CONFIG_HOME), temporary folder (TMPDIR), runtime folder
// (XDG_RUNTIME_DIR) and data folder (XDG_DATA_HOME, where desktop entries
// go), made before anything reads them and removed at exit.

#include <QString>

namespace testsupport {

// Creates the folders and sets the environment; called once by the test main
// before the QApplication exists. Safe to call again (does nothing then).
// Throws std::runtime_error saying why when a folder cannot be made.
void setUpProcessEnvironment();

// Removes the folders; called by the test main after the tests ran.
void tearDownProcessEnvironment();

// The root of this process's private folders; settings, temp and data
// folders lie below it, and so does the runtime folder unless the root is
// too deep for the sockets made in it (a long TMPDIR): then the runtime
// folder lies in a short private folder of /tmp, removed with the others.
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

// A fresh, empty folder only this user may enter, beside the runtime folder,
// for a test that sets a runtime folder of its own: the sockets the program
// makes below it fit into a socket address.
QString makeRuntimeScratchDir();

// Whether the sockets the program and the tests make below runtime folders
// in `folder` fit into a socket address (108 bytes with the closing NUL).
bool socketsFitBelow(const QString& folder);

}  // namespace testsupport
