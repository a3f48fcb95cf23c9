#pragma once
// For tests: xdg-open doing nothing, first on PATH for the whole process, so
// that a help file, a web page or a document handed to the desktop's
// program opens nothing on the test machine.

#include <QFile>
#include <QString>
#include <QtGlobal>

#include "testsupport/test_environment.h"

namespace testsupport {

inline void OpenerStandIn() {
  static const QString bin = [] {
    const QString dir = makeScratchDir("openerbin");
    QFile script(dir + "/xdg-open");
    if (script.open(QIODevice::WriteOnly)) {
      script.write("#!/bin/sh\nexit 0\n");
      script.close();
      script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("PATH", (dir + ":" + qEnvironmentVariable("PATH")).toLocal8Bit());
    return dir;
  }();
  (void)bin;
}

}  // namespace testsupport
