#pragma once
// For tests: points the log writer at a fresh file in file mode for the life
// of the object, and reads back what was written.

#include <QFile>
#include <QString>
#include <cstdint>

#include "foundations/log_writer.h"
#include "foundations/program_state/program_globals.h"
#include "testsupport/test_environment.h"

class TestLog {
 public:
  explicit TestLog(std::uint8_t level = 1) {
    g_sLogFile = testsupport::makeScratchDir("log") + "/sortavo.log";
    g_nLogLevel = level;
    g_bDebugWindow = false;
    g_sPendingLogText.clear();
    User::EmptyLogFile();
  }
  ~TestLog() {
    g_nLogLevel = 0;
    g_sPendingLogText.clear();
  }
  TestLog(const TestLog&) = delete;
  TestLog& operator=(const TestLog&) = delete;

  // Everything in the log file; finished lines end in CR LF.
  QString text() const {
    QFile f(g_sLogFile);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
};
