/*
 * Looks for xdg-email on PATH, then asks xdg-mime for the default mailto handler, and returns a
 * message for the first thing missing. Without xdg-mime the handler stays empty and counts as not
 * set up.
 */
#include "output/mail_program.h"

#include <QProcess>
#include <QStandardPaths>

namespace output {

QString MissingMailProgram() {
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty())
    return QStringLiteral("No mail program can be started: xdg-email (xdg-utils) is not installed.");
  const QString mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  QString handler;
  if (!mime.isEmpty()) {
    QProcess query;
    // With the null device as input the query cannot wait for typed text.
    query.setStandardInputFile(QProcess::nullDevice());
    query.setStandardErrorFile(QProcess::nullDevice());
    query.start(mime, {QStringLiteral("query"), QStringLiteral("default"),
                       QStringLiteral("x-scheme-handler/mailto")});
    // Waiting runs no events of ours; a hanging query counts as no answer.
    if (query.waitForFinished(5000)) {
      // The answer ends in a line break; trimmed, an answer of blanks alone counts as none.
      handler = QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
    } else {
      query.kill();
      // Gives the killed process time to end before `query` is destroyed.
      query.waitForFinished(1000);
    }
  }
  if (handler.isEmpty())
    return QStringLiteral(
        "No mail program can be started: no mail program is set up for mail links on this "
        "desktop.");
  return {};
}

}  // namespace output
