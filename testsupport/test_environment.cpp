#include "testsupport/test_environment.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace testsupport {
namespace {

std::unique_ptr<QTemporaryDir>& root() {
  static std::unique_ptr<QTemporaryDir> dir;
  return dir;
}

void makeFolder(const QString& path, bool privateToUser) {
  if (!QDir().mkpath(path)) throw std::runtime_error("cannot create " + path.toStdString());
  if (privateToUser) {
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
}

void setEnv(const char* name, const QString& value) {
  ::setenv(name, value.toLocal8Bit().constData(), 1);
}

}  // namespace

void setUpProcessEnvironment() {
  if (root()) return;
  // The system's temporary folder is asked for before TMPDIR is changed.
  root() = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/sortavo-test-XXXXXX");
  if (!root()->isValid()) throw std::runtime_error("cannot create the test folder");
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

void tearDownProcessEnvironment() { root().reset(); }

QString processRoot() { return root() ? root()->path() : QString(); }
QString settingsDir() { return processRoot() + "/config"; }
QString tempDir() { return processRoot() + "/tmp"; }
QString runtimeDir() { return processRoot() + "/runtime"; }
QString dataDir() { return processRoot() + "/data"; }
QString programSettingsFile() { return settingsDir() + "/Velmora/Sortavo 5.conf"; }

QString makeScratchDir(const QString& hint) {
  static int counter = 0;
  const QString path = QStringLiteral("%1/%2-%3").arg(tempDir(), hint).arg(++counter);
  QDir(path).removeRecursively();
  makeFolder(path, false);
  return path;
}

}  // namespace testsupport
