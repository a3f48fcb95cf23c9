#include "testsupport/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/winmsg/winmsg.h"
#include "testsupport/child_test.h"
#include "testsupport/test_child.h"

namespace testsupport {
namespace {

TEST(TestEnvironment, SettingsAndTemporaryFilesStayInTheProcessFolder) {
  ASSERT_FALSE(processRoot().isEmpty());
  EXPECT_TRUE(QDir::tempPath().startsWith(processRoot()));
  QSettings settings("Velmora", "Sortavo 5");
  settings.setValue("Probe", 1);
  settings.sync();
  EXPECT_TRUE(settings.fileName().startsWith(settingsDir())) << settings.fileName().toStdString();
  EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                  .startsWith(runtimeDir()));
  EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                  .startsWith(dataDir()));
  EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "offscreen");
}

TEST(TestEnvironment, ScratchFoldersAreFreshAndDistinct) {
  const QString a = makeScratchDir("x");
  const QString b = makeScratchDir("x");
  EXPECT_NE(a, b);
  EXPECT_TRUE(QDir(a).isEmpty());
}

// The longest socket path the window layer makes for a runtime folder made
// by makeRuntimeScratchDir() in `base`: "w-" and 16 hex digits in its folder.
QByteArray longestSocketPath(const QString& base) {
  return QFile::encodeName(base) + "/runtime-9999/sortavo-winmsg/w-0123456789abcdef";
}

// Counted in bytes, closing NUL included, as a socket address counts them.
TEST(TestEnvironment, SocketsFitBelowAFolderOnlyWhenTheirPathsFitASocketAddress) {
  struct Case {
    const char* name;
    QString folder;
    bool fits;
  };
  const Case cases[] = {
      {"the usual process folder", "/tmp/sortavo-test-AbC123", true},
      {"a process folder in a TMPDIR of 46 bytes",
       "/tmp/" + QString(41, QLatin1Char('t')) + "/sortavo-test-AbC123", false},
      {"a process folder in a TMPDIR of 80 bytes",
       "/tmp/" + QString(75, QLatin1Char('t')) + "/sortavo-test-AbC123", false},
      // 30 characters, 59 bytes in UTF-8.
      {"characters of two bytes", "/" + QString(29, QChar(0xE9)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(socketsFitBelow(c.folder), c.fits);
  }
  // Wherever the line lies, a folder that fits takes the longest path.
  for (int length = 1; length <= 120; ++length) {
    const QString folder = "/" + QString(length - 1, QLatin1Char('f'));
    if (socketsFitBelow(folder)) {
      EXPECT_LE(longestSocketPath(folder).size() + 1, 108) << length;
    }
  }
  EXPECT_TRUE(socketsFitBelow(QFileInfo(runtimeDir()).path()));
}

// Child: reports its runtime folder and makes windows there and in a runtime
// folder of a test's own.
TEST(TestEnvironmentChild, DISABLED_WindowsLiveInTheRuntimeFolder) {
  std::printf("TMP %s\nRUNTIME %s\n", qPrintable(tempDir()), qPrintable(runtimeDir()));
  std::fflush(stdout);
  EXPECT_EQ(qgetenv("XDG_RUNTIME_DIR"), QFile::encodeName(runtimeDir()));
  const QString scratch = makeRuntimeScratchDir();
  for (const QString& folder : {runtimeDir(), scratch}) {
    SCOPED_TRACE(folder.toStdString());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    std::error_code error;
    auto window = winmsg::Window::Create(
        [](winmsg::UINT msg, winmsg::WPARAM, winmsg::LPARAM) -> winmsg::LRESULT { return msg; },
        "Runtime probe", error);
    EXPECT_TRUE(window) << error.message();
    if (window) {
      EXPECT_EQ(winmsg::FindWindow("Runtime probe"), window->handle());
      EXPECT_EQ(winmsg::SendMessage(window->handle(), 0x401, 0, 0), 0x401);
    }
    window.reset();
    qputenv("XDG_RUNTIME_DIR", saved);
  }
}

// A TMPDIR too long for the sockets (however it is spelled) still gives a
// process whose windows can be made: its runtime folder lies in a short
// private folder instead, removed at its end, while its other folders stay
// in TMPDIR.
TEST(TestEnvironment, ALongTemporaryFolderGetsAShortRuntimeFolder) {
  struct Case {
    const char* name;
    QString filler;
  };
  const Case cases[] = {
      {"plain letters", QStringLiteral("a")},
      {"spaces, quotes and accents", QStringLiteral("\u00e9 '\" $HOME`x\\;")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString tmp = makeScratchDir("long") + "/";
    do {
      tmp += c.filler;
    } while (QFile::encodeName(tmp).size() < 80);
    ASSERT_TRUE(QDir().mkpath(tmp));
    const ChildResult child = runChildTest(
        "TestEnvironmentChild.DISABLED_WindowsLiveInTheRuntimeFolder", 30000, {"TMPDIR=" + tmp});
    ASSERT_TRUE(child.passed()) << child.output.toStdString();
    const QString temp = QRegularExpression("^TMP (.*)$", QRegularExpression::MultilineOption)
                             .match(child.output)
                             .captured(1);
    const QString runtime =
        QRegularExpression("^RUNTIME (.*)$", QRegularExpression::MultilineOption)
            .match(child.output)
            .captured(1);
    ASSERT_FALSE(runtime.isEmpty()) << child.output.toStdString();
    EXPECT_TRUE(temp.startsWith(tmp + "/sortavo-test-")) << temp.toStdString();
    EXPECT_FALSE(runtime.startsWith(tmp)) << runtime.toStdString();
    EXPECT_LE(longestSocketPath(QFileInfo(runtime).path()).size() + 1, 108)
        << runtime.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(runtime).path())) << runtime.toStdString();
  }
}

// Child: reports its runtime folder, then waits to be killed.
TEST(TestEnvironmentChild, DISABLED_WaitsToBeKilled) {
  std::printf("RUNTIME %s\n", qPrintable(runtimeDir()));
  std::fflush(stdout);
  QThread::sleep(30);
  ADD_FAILURE() << "not killed";
}

// A test program killed by its test (a crash test's child) cannot remove
// its folders: its short runtime folder lies in this process's, and goes
// with it.
TEST(TestEnvironment, AKilledChildsRuntimeFolderLiesInItsParents) {
  QString tmp = makeScratchDir("long") + "/";
  do {
    tmp += QLatin1Char('k');
  } while (QFile::encodeName(tmp).size() < 80);
  ASSERT_TRUE(QDir().mkpath(tmp));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("TMPDIR", tmp);
  TestChild child(TestChild::thisProgram(),
                  TestChild::testArguments("TestEnvironmentChild.DISABLED_WaitsToBeKilled"),
                  environment);
  ASSERT_TRUE(child.started());
  const std::optional<QString> runtime = child.waitLine("RUNTIME ", 30000, false);
  ASSERT_TRUE(runtime);
  child.kill();
  ASSERT_FALSE(child.running());
  // Left behind by the kill, and below the folder of our own runtime folder.
  const QString base = QFileInfo(*runtime).path();
  EXPECT_TRUE(QFileInfo(*runtime).isDir()) << runtime->toStdString();
  EXPECT_EQ(QFileInfo(base).path().toStdString(), QFileInfo(runtimeDir()).path().toStdString());
  EXPECT_TRUE(QDir(base).removeRecursively());
}

}  // namespace

// On a desktop with printers, a test's print job would go to paper instead
// of the PDF file the tests read back.
TEST(TestEnvironment, TheMachinesPrintersAreOutOfReach) {
  EXPECT_TRUE(QPrinterInfo::availablePrinterNames().isEmpty())
      << QPrinterInfo::availablePrinterNames().join(' ').toStdString();
  EXPECT_TRUE(QPrinterInfo::defaultPrinter().isNull());
}

}  // namespace testsupport
