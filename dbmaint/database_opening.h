#pragma once
// Opening a main database in the tool: the version by the password that
// opens it, then the connection with the write test (the main window's Open
// command without its dialog and list).

#include <QString>

namespace dbmaint {

class CDatabase;

struct OpenOutcome {
  bool opened = false;
  bool held = false;  // another program holds the file past the wait for it
  short version = 0;  // 5, 4; else the Tenvaro test's 2, 1 or 0
  QString password;   // the one that opened it
};

// Tries the version-5 and version-4 passwords, then the Tenvaro one, then
// none; clears the file's read-only attribute before connecting. The boxes
// are CDatabase's (m_bShowErrors is True afterwards). A file another program
// holds is waited for once; when the hold outlasts that wait, nothing else
// is tried and no box is shown: the outcome says it is held.
OpenOutcome OpenMainDatabase(CDatabase& database, const QString& path);

}  // namespace dbmaint
