#include "testsupport/test_environment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace testsupport {
namespace {

// A Unix-domain socket's path, closing NUL included, must fit into the 108
// bytes of sockaddr_un's sun_path. The longest names put below the folder
// that holds the runtime folders are the window layer's
// "/runtime-<n>/sortavo-winmsg/w-<16 hex digits>", 48 bytes with the NUL
// for counters up to 9,999, and the printing system's stand-in, 28 bytes;
// some room is left over.
constexpr qsizetype kSocketPathBytes = 108;
constexpr qsizetype kRuntimeNamesReserve = 56;

// The shortest folder for runtime folders that a test process keeps, handed
// down to the test programs it starts.
constexpr char kShortestRuntimeBase[] = "SORTAVO_TEST_RUNTIME_BASE";

std::unique_ptr<QTemporaryDir>& root() {
  static std::unique_ptr<QTemporaryDir> dir;
  return dir;
}

// The short folder that takes the runtime folders when the process's folder
// is too deep for their sockets; null while the process's folder holds them.
std::unique_ptr<QTemporaryDir>& shortRuntimeBase() {
  static std::unique_ptr<QTemporaryDir> dir;
  return dir;
}

QString runtimeBase() {
  return shortRuntimeBase() ? shortRuntimeBase()->path() : processRoot();
}

// The folder handed down, when it is what a test process makes: a real
// folder of this user's that nobody else may enter.
QString inheritedRuntimeBase() {
  const QString folder = qEnvironmentVariable(kShortestRuntimeBase);
  if (!folder.startsWith(QLatin1Char('/'))) return QString();
  struct stat info {};
  if (::lstat(QFile::encodeName(folder).constData(), &info) != 0) return QString();
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
    return QString();
  }
  return folder;
}

// A new private folder (mode 0700, as QTemporaryDir makes it) for the
// runtime folders: in the shortest folder a test process above this one
// keeps for them, so that it goes with that process's folders even when
// this process is killed, else in /tmp.
std::unique_ptr<QTemporaryDir> makeShortRuntimeBase() {
  const QString inherited = inheritedRuntimeBase();
  const QString nested = inherited + QStringLiteral("/c-XXXXXX");
  if (!inherited.isEmpty() && socketsFitBelow(nested)) {
    auto dir = std::make_unique<QTemporaryDir>(nested);
    if (dir->isValid()) return dir;
  }
  return std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/sortavo-run-XXXXXX"));
}

void makeFolder(const QString& path, bool privateToUser) {
  if (!QDir().mkpath(path)) throw std::runtime_error("cannot create " + path.toStdString());
  if (privateToUser &&
      !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
    throw std::runtime_error("cannot make " + path.toStdString() + " private");
  }
}

// A fresh, empty folder below `parent`, named after `hint` and numbered by
// `counter` (each kind counts apart: the runtime folders' numbers are kept
// short for their sockets).
QString freshFolder(const QString& parent, const QString& hint, int& counter,
                    bool privateToUser) {
  const QString path = QStringLiteral("%1/%2-%3").arg(parent, hint).arg(++counter);
  QDir(path).removeRecursively();
  makeFolder(path, privateToUser);
  return path;
}

void setEnv(const char* name, const QString& value) {
  ::setenv(name, value.toLocal8Bit().constData(), 1);
}

}  // namespace

bool socketsFitBelow(const QString& folder) {
  return QFile::encodeName(folder).size() + kRuntimeNamesReserve <= kSocketPathBytes;
}

void setUpProcessEnvironment() {
  if (root()) return;
  // The system's temporary folder is asked for before TMPDIR is changed.
  root() = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/sortavo-test-XXXXXX");
  if (!root()->isValid()) {
    const QString error = root()->errorString();
    root().reset();
    throw std::runtime_error("cannot create the test folder in " + QDir::tempPath().toStdString() +
                             ": " + error.toStdString());
  }
  if (!socketsFitBelow(processRoot())) {
    // A long TMPDIR (or a test program started by a test, whose TMPDIR lies
    // in its parent's folder): the runtime folders go to a short folder.
    shortRuntimeBase() = makeShortRuntimeBase();
    if (!shortRuntimeBase()->isValid()) {
      const QString error = shortRuntimeBase()->errorString();
      tearDownProcessEnvironment();
      throw std::runtime_error("the temporary folder " + QDir::tempPath().toStdString() +
                               " is too long for the runtime folder's sockets, and no "
                               "folder could be made in /tmp: " +
                               error.toStdString());
    }
  }
  const QString inherited = inheritedRuntimeBase();
  const bool inheritedIsShorter =
      !inherited.isEmpty() &&
      QFile::encodeName(inherited).size() <= QFile::encodeName(runtimeBase()).size();
  setEnv(kShortestRuntimeBase, inheritedIsShorter ? inherited : runtimeBase());
  makeFolder(settingsDir(), false);
  makeFolder(tempDir(), false);
  makeFolder(runtimeDir(), true);
  makeFolder(dataDir(), false);
  setEnv("XDG_CONFIG_HOME", settingsDir());
  setEnv("TMPDIR", tempDir());
  setEnv("XDG_RUNTIME_DIR", runtimeDir());
  setEnv("XDG_DATA_HOME", dataDir());
  setEnv("QT_QPA_PLATFORM", "offscreen");
  // Tesseract runs one page per thread; its own threads only slow tests down.
  setEnv("OMP_THREAD_LIMIT", "1");
  // No trailing ':': only the project's folder, so no other backend and no
  // network discovery.
  setEnv("SANE_CONFIG_DIR", QStringLiteral(SORTAVO_SANE_TEST_DIR));
  // The printing system is asked at a socket nobody serves: a desktop's
  // printers would take the tests' jobs, which expect the PDF output of a
  // system without a printer.
  setEnv("CUPS_SERVER", runtimeDir() + "/no-printing-system");
}

void tearDownProcessEnvironment() {
  shortRuntimeBase().reset();
  root().reset();
}

QString processRoot() { return root() ? root()->path() : QString(); }
QString settingsDir() { return processRoot() + "/config"; }
QString tempDir() { return processRoot() + "/tmp"; }
QString runtimeDir() { return runtimeBase() + "/runtime"; }
QString dataDir() { return processRoot() + "/data"; }
QString programSettingsFile() { return settingsDir() + "/Velmora/Sortavo 5.conf"; }

QString makeScratchDir(const QString& hint) {
  static int counter = 0;
  return freshFolder(tempDir(), hint, counter, false);
}

QString makeRuntimeScratchDir() {
  static int counter = 0;
  return freshFolder(runtimeBase(), QStringLiteral("runtime"), counter, true);
}

}  // namespace testsupport
