#pragma once
// For tests: a desktop of this process's own. The user's and the system's
// XDG configuration and data folders are replaced by empty scratch folders,
// so no program the machine has installed is associated with anything; the
// shared MIME database stays reachable, so files keep their types. The
// environment is put back when the object goes.
//
//   TestDesktop desktop;
//   desktop.write(TestDesktop::SystemApplications, "viewer.desktop", "...");
//   const QString viewer = desktop.recorder("viewer");
//
// TestDesktop desktop(TestDesktop::KeepUserFolders) replaces the system's
// folders only: the user's are the test process's own already (see
// testsupport/test_environment.h), and hold what a whole program needs
// there, its settings and its component registrations. What a test writes
// into them stays after the object goes.
//
// The helpers that install a program for a type (TestViewer, the test text
// editors) hold an EnsuredDesktop: they put their program on the test's
// desktop, or on one of their own when the test has none, so that none of
// the machine's programs takes a type they leave alone.

#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>

#include <optional>
#include <utility>
#include <vector>

#include "testsupport/test_environment.h"

class TestDesktop {
 public:
  enum Folder { UserConfig, UserApplications, SystemApplications };
  enum UserFolders { ReplaceUserFolders, KeepUserFolders };

  explicit TestDesktop(UserFolders user = ReplaceUserFolders)
      : root_(testsupport::makeScratchDir("desktop")) {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                             "XDG_CURRENT_DESKTOP"}) {
      saved_.emplace_back(name, qEnvironmentVariableIsSet(name)
                                    ? std::optional<QByteArray>(qgetenv(name))
                                    : std::nullopt);
    }
    // QSettings takes its folder from XDG_CONFIG_HOME once per process, at
    // its first use; used here before the folder is replaced, the program's
    // settings stay in the test process's own folder.
    static_cast<void>(QSettings(QSettings::UserScope, QStringLiteral("sortavo-test-desktop")));
    // Looked up before the folders change.
    const QStringList dataDirs = QStringList{root_ + "/system-data"} + mimeDataFolders(root_);
    if (user == KeepUserFolders) {
      userConfig_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
      userData_ = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    } else {
      userConfig_ = root_ + "/config";
      userData_ = root_ + "/data";
    }
    for (const QString& dir : {userConfig_, userData_ + "/applications", root_ + "/system-config",
                               root_ + "/system-data/applications"}) {
      QDir().mkpath(dir);
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(userConfig_));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root_ + "/system-config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(userData_));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(dataDirs.join(':')));
    qunsetenv("XDG_CURRENT_DESKTOP");
    ++live();
  }
  ~TestDesktop() {
    --live();
    for (const auto& [name, value] : saved_) {
      if (value) qputenv(name, *value);
      else qunsetenv(name);
    }
  }
  TestDesktop(const TestDesktop&) = delete;
  TestDesktop& operator=(const TestDesktop&) = delete;

  // Whether some TestDesktop of this process is in force.
  static bool inForce() { return live() > 0; }

  // Data folders under `root` that hold the shared MIME database of the
  // current data folders and nothing else, one for each: files keep their
  // types on a desktop whose data folders are replaced.
  static QStringList mimeDataFolders(const QString& root) {
    const QStringList mimeDirs = QStandardPaths::locateAll(
        QStandardPaths::GenericDataLocation, QStringLiteral("mime"), QStandardPaths::LocateDirectory);
    QStringList folders;
    for (qsizetype i = 0; i < mimeDirs.size(); ++i) {
      folders.append(root + "/mime-data-" + QString::number(i));
      QDir().mkpath(folders.last());
      QFile::link(mimeDirs[i], folders.last() + "/mime");
    }
    return folders;
  }

  QString folder(Folder f) const {
    switch (f) {
      case UserConfig: return userConfig_;
      case UserApplications: return userData_ + "/applications";
      case SystemApplications: return root_ + "/system-data/applications";
    }
    return QString();
  }

  // The text of a desktop entry for a program called `name` that starts
  // with `exec`, for the MIME types `types` ("text/html;") when given.
  static QByteArray entry(const QByteArray& name, const QByteArray& exec,
                          const QByteArray& types = {}) {
    QByteArray text = "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + '\n';
    if (!types.isEmpty()) text += "MimeType=" + types + '\n';
    return text;
  }
  // The text of a mimeapps.list that makes `file` the program for `type`.
  static QByteArray defaults(const QByteArray& type, const QByteArray& file) {
    return "[Default Applications]\n" + type + '=' + file + '\n';
  }

  // Writes `name` in the folder; returns its path.
  QString write(Folder f, const QString& name, const QByteArray& bytes) const {
    return writeFile(folder(f) + '/' + name, bytes);
  }

  // A named pipe at `name` that nobody writes; returns its path.
  QString pipe(Folder f, const QString& name) const {
    const QString path = folder(f) + '/' + name;
    ::mkfifo(QFile::encodeName(path).constData(), 0600);
    return path;
  }

  // A symbolic link at `name` to `target`; returns its path.
  QString link(Folder f, const QString& name, const QString& target) const {
    const QString path = folder(f) + '/' + name;
    QFile::link(target, path);
    return path;
  }

  // A program `name` of the desktop's own that runs `script`; returns its path.
  QString program(const QString& name, const QByteArray& script) const {
    QDir().mkpath(root_ + "/bin");
    const QString path = writeFile(root_ + "/bin/" + name, script);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  }

  // A program that writes the arguments it was started with, NUL-separated,
  // to recordFile(name); returns its path.
  QString recorder(const QString& name) const {
    const QByteArray record = QFile::encodeName(recordFile(name));
    return program(name, "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + record + ".part'\nmv '" + record +
                             ".part' '" + record + "'\n");
  }
  QString recordFile(const QString& name) const { return root_ + "/" + name + ".arguments"; }

  // The arguments recorder `name` was started with, once it has run (waits
  // up to `timeoutMs` for it); nothing when it did not run.
  std::optional<QStringList> recorded(const QString& name, int timeoutMs = 10000) const {
    QFile f(recordFile(name));
    for (int waited = 0; !f.exists() && waited < timeoutMs; waited += 20) QTest::qWait(20);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QStringList arguments;
    for (const QByteArray& a : f.readAll().split('\0')) arguments.append(QString::fromUtf8(a));
    arguments.removeLast();  // after the last NUL
    return arguments;
  }

 private:
  static int& live() {
    static int count = 0;
    return count;
  }
  static QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    return path;
  }
  QString root_;
  QString userConfig_, userData_;
  std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

// A private desktop for as long as the object lives: the one in force, or,
// when there is none, one of its own that keeps the test process's user
// folders, so that the program's settings stay where the test put them.
// Made before anything looks up the XDG folders.
class EnsuredDesktop {
 public:
  EnsuredDesktop() {
    if (!TestDesktop::inForce()) own_.emplace(TestDesktop::KeepUserFolders);
  }

 private:
  std::optional<TestDesktop> own_;
};
