#pragma once
// For tests: the desktop's default text editor replaced by a script that
// records the files it was given, on the test's private desktop (or one of
// its own), so the machine's editors are never reached.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>

#include "foundations/test_desktop.h"
#include "testsupport/restored_file.h"
#include "testsupport/test_environment.h"

namespace ocrtest {

// The desktop's default for text/plain: a script writing its arguments to a
// file. The desktop's defaults are as they were once the object goes.
class TestEditor {
 public:
  TestEditor() : dir_(testsupport::makeScratchDir("editor")) {
    QDir().mkpath(dir_ + "/bin");
    const QString program = dir_ + "/bin/sortavo-test-editor";
    write(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + (dir_ + "/args.part").toUtf8() +
                       "\"\nmv \"" + (dir_ + "/args.part").toUtf8() + "\" \"" +
                       (dir_ + "/args").toUtf8() + "\"\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(QFileInfo(desktopFile()).path());
    write(desktopFile(), TestDesktop::entry("Editor", program.toUtf8() + " %f"));
    write(mimeapps(), TestDesktop::defaults("text/plain", "sortavo-test-editor.desktop"));
  }
  TestEditor(const TestEditor&) = delete;
  TestEditor& operator=(const TestEditor&) = delete;

  // The arguments the editor was started with (waits a little for it).
  QStringList arguments(int timeoutMs = 5000) const {
    QFile f(dir_ + "/args");
    for (int waited = 0; !f.exists() && waited < timeoutMs; waited += 20) QTest::qWait(20);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }

 private:
  static QString desktopFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           "/applications/sortavo-test-editor.desktop";
  }
  static QString mimeapps() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/mimeapps.list";
  }
  static void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
  }
  EnsuredDesktop desktop_;  // before the files below look up their folders
  testsupport::RestoredFile desktopFile_{desktopFile()};
  testsupport::RestoredFile mimeapps_{mimeapps()};
  QString dir_;
};

}  // namespace ocrtest
