#include "shell/splash_log.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include "database/archive_templates.h"
#include "foundations/debug_console.h"
#include "foundations/file_operations.h"
#include "foundations/frm_debug.h"
#include "foundations/log_writer.h"
#include "foundations/registry.h"
#include "foundations/program_state/program_globals.h"
#include "testsupport/child_test.h"
#include "testsupport/test_environment.h"

namespace {

// Run as a child in a program folder of its own: stores the LogLevel named by
// an argument "loglevel=N" (none: missing), runs the start-up step, writes
// one line and reports what it found. With the argument "templates" the
// debug console then writes the empty folders database.
TEST(StartUpChild, DISABLED_SetUpLog) {
  for (const QString& argument : QCoreApplication::arguments()) {
    if (argument.startsWith("loglevel="))
      Registry::SetDWORD(HKEY_CURRENT_USER, Registry::kSettingsKey, "LogLevel",
                         argument.mid(9).toInt());
  }
  frmSplash::SetUpLog();
  const QString key = QString::fromLatin1(Registry::kSettingsKey) + "\\Debug";
  printf("RESULT debug=%d level=%d window=%d stored=%d file=%s\n", int(g_bDebugWindow),
         int(g_nLogLevel), frmDebug::Instance() && frmDebug::Instance()->isVisible() ? 1 : 0,
         Registry::GetDWORD(HKEY_CURRENT_USER, key, "Width") > 0 ? 1 : 0, qPrintable(g_sLogFile));
  EXPECT_EQ(g_sLogFile, FileOperations::GetAppPath() + "/sortavo.log");
  User::WriteLog("hello", true, LOG_INFO);
  if (QCoreApplication::arguments().contains("templates")) DebugConsole::Run("create_dat");
  frmDebug::Unload();
}

// The start-up hands the debug console the archive's empty files it writes.
TEST(StartUp, TheDebugConsoleWritesTheArchiveTemplates) {
  const QString folder = testsupport::makeScratchDir("program");
  const testsupport::ChildResult child = testsupport::runChildTestInProgramFolder(
      "StartUpChild.DISABLED_SetUpLog", folder, {}, 30000, {"templates"});
  ASSERT_TRUE(child.passed()) << child.output.toStdString();
  QFile written(folder + "/Empty.dat");
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), archive::templateBytes(archive::Template::Folders));
}

TEST(StartUp, LogLevelAndDebugSwitch) {
  struct Case {
    const char* name;
    QStringList arguments;
    bool debug;
    int level;
    QString file;  // what the log holds after one line
  };
  const Case cases[] = {
      {"nothing", {}, false, 0, ""},
      {"debug switch", {"-debug"}, true, 0, "hello\r\n"},
      {"debug switch in capitals", {"-DEBUG"}, true, 0, "hello\r\n"},
      {"level 1", {"loglevel=1"}, false, 1, "hello\r\n"},
      {"level 3", {"loglevel=3"}, true, 3, "hello\r\n"},
      {"level 300", {"loglevel=300"}, false, 0, ""},
      {"negative level", {"loglevel=-7"}, false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = testsupport::makeScratchDir("program");
    {
      QFile old(folder + "/sortavo.log");
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("a line of the last run\r\n");
    }
    const testsupport::ChildResult child = testsupport::runChildTestInProgramFolder(
        "StartUpChild.DISABLED_SetUpLog", folder, {}, 30000, c.arguments);
    ASSERT_TRUE(child.passed()) << child.output.toStdString();
    const QRegularExpressionMatch m =
        QRegularExpression("RESULT debug=(\\d) level=(\\d+) window=(\\d) stored=(\\d)")
            .match(child.output);
    ASSERT_TRUE(m.hasMatch()) << child.output.toStdString();
    EXPECT_EQ(m.captured(1).toInt(), int(c.debug));
    EXPECT_EQ(m.captured(2).toInt(), c.level);
    EXPECT_EQ(m.captured(3).toInt(), int(c.debug));  // the window is shown in debug mode only
    EXPECT_EQ(m.captured(4).toInt(), 1);             // its place is stored either way
    QFile log(folder + "/sortavo.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));  // the log exists, emptied at start
    EXPECT_EQ(QString::fromUtf8(log.readAll()), c.file);
  }
}

}  // namespace
