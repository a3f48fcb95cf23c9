#pragma once
// For tests: xdg-email recording each call as a file in $MAIL_RECORDS, and
// xdg-mime naming a mail program, first on PATH for the whole process, so
// that a mail gets as far as the mail program's start.

#include <QFile>
#include <QString>
#include <QtGlobal>

#include "testsupport/test_environment.h"

namespace testsupport {

// The stand-ins put on PATH once; each call names the folder the calls
// from now on are recorded in.
inline void MailStandIns(const QString& records) {
  static const QString bin = [] {
    const QString dir = makeScratchDir("mailbin");
    const auto write = [&](const QString& name, const char* text) {
      QFile script(dir + "/" + name);
      if (!script.open(QIODevice::WriteOnly)) return;
      script.write(text);
      script.close();
      script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    write("xdg-email", "#!/bin/sh\ntouch \"$MAIL_RECORDS/call-$$\"\nexit 0\n");
    write("xdg-mime",
          "#!/bin/sh\n[ \"$1 $2 $3\" = \"query default x-scheme-handler/mailto\" ] && "
          "echo mailer.desktop\nexit 0\n");
    qputenv("PATH", (dir + ":" + qEnvironmentVariable("PATH")).toLocal8Bit());
    return dir;
  }();
  (void)bin;
  qputenv("MAIL_RECORDS", records.toLocal8Bit());
}

}  // namespace testsupport
