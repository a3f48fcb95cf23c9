#pragma once
// For tests: a viewer program that records its arguments, made the desktop's
// default application for PDF files on a private desktop (the test's, or
// one of its own: see EnsuredDesktop), with PATH leading to it. A second
// entry, for RTF files, names a program that does not exist. Undone when
// the object goes.
//
// The viewer writes its arguments (NUL-separated) to recordFile(); when
// holdUntilReleased() was asked, it then waits until release() before it
// exits with code 7.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "foundations/test_desktop.h"
#include "testsupport/test_environment.h"

class TestViewer {
 public:
  TestViewer() : dir_(testsupport::makeScratchDir("viewer")) {
    QDir().mkpath(dir_ + "/bin");
    program_ = dir_ + "/bin/sortavo-test-viewer";
    write(program_,
          "#!/bin/sh\n"
          "printf '%s\\0' \"$@\" > \"$SORTAVO_VIEWER_RECORD.part\"\n"
          "mv \"$SORTAVO_VIEWER_RECORD.part\" \"$SORTAVO_VIEWER_RECORD\"\n"
          "if [ -n \"$SORTAVO_VIEWER_GO\" ]; then\n"
          "  while [ ! -e \"$SORTAVO_VIEWER_GO\" ]; do sleep 0.02; done\n"
          "fi\n"
          "exit 7\n");
    QFile::setPermissions(program_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ExeGroup);
    oldPath_ = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir_ + "/bin") + ':' + oldPath_);
    qputenv("SORTAVO_VIEWER_RECORD", QFile::encodeName(recordFile()));
    qunsetenv("SORTAVO_VIEWER_GO");

    const QString apps =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications";
    QDir().mkpath(apps);
    desktopFiles_ = {apps + "/sortavo-test-viewer.desktop", apps + "/sortavo-broken.desktop"};
    write(desktopFiles_[0], TestDesktop::entry("Test viewer", "sortavo-test-viewer --view %f %i"));
    write(desktopFiles_[1], TestDesktop::entry("Broken", "/nonexistent/viewer %f"));
    mimeapps_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                "/mimeapps.list";
    write(mimeapps_,
          "[Default Applications]\n"
          "application/pdf=missing-entry.desktop;sortavo-test-viewer.desktop;\n"
          "application/rtf=sortavo-broken.desktop\n");
  }
  ~TestViewer() {
    qputenv("PATH", oldPath_);
    qunsetenv("SORTAVO_VIEWER_GO");
    for (const QString& f : desktopFiles_) QFile::remove(f);
    QFile::remove(mimeapps_);
  }
  TestViewer(const TestViewer&) = delete;
  TestViewer& operator=(const TestViewer&) = delete;

  QString program() const { return program_; }
  QString recordFile() const { return dir_ + "/arguments"; }
  bool started() const { return QFile::exists(recordFile()); }
  QStringList recordedArguments() const {
    QFile f(recordFile());
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList args;
    for (const QByteArray& a : f.readAll().split('\0')) args.append(QString::fromUtf8(a));
    args.removeLast();  // after the last NUL
    return args;
  }
  void holdUntilReleased() { qputenv("SORTAVO_VIEWER_GO", QFile::encodeName(dir_ + "/go")); }
  void release() { write(dir_ + "/go", ""); }

 private:
  static void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
  }
  EnsuredDesktop desktop_;  // first made, last gone
  QString dir_;
  QString program_;
  QByteArray oldPath_;
  QStringList desktopFiles_;
  QString mimeapps_;
};
