#include "commandserver/ecf_trace.h"

#include <QDateTime>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commandserver/ecf_server_start.h"
#include "foundations/program_state/program_globals.h"

namespace ECF {

QString FormatEcfTrace(const QString& format, const QStringList& arguments) {
  QString text = format;
  text.replace(QLatin1String("%i"), QLatin1String("%s"));
  text.replace(QLatin1String("%d"), QLatin1String("%s"));
  text.replace(QLatin1String("%n"), QLatin1String("\r\n"));
  qsizetype from = 0;
  for (const QString& argument : arguments) {
    const qsizetype at = text.indexOf(QLatin1String("%s"), from, Qt::CaseInsensitive);
    if (at < 0) break;
    text.replace(at, 2, argument);
    from = at + argument.size();
  }
  return text;
}

bool AppendTraceLine(const QString& path, const QString& text) {
  const QDateTime now = QDateTime::currentDateTime();
  const QByteArray line =
      (QStringLiteral("ECF App    [") + now.toString(QStringLiteral("yyyy-MM-dd")) +
       QStringLiteral("] [") + now.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("]: ") +
       text + QStringLiteral("\r\n"))
          .toUtf8();
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // A file someone else planted in the shared folder is not ours to extend.
  struct stat st{};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
  if (ok) ok = ::write(fd, line.constData(), size_t(line.size())) == line.size();
  ::close(fd);
  return ok;
}

}  // namespace ECF

namespace User {

void EcfTrace(const QString& format, const QStringList& arguments) {
  if (g_sLogFile.isEmpty()) return;
  ECF::AppendTraceLine(ECF::LogFilePath(), ECF::FormatEcfTrace(format, arguments));
}

}  // namespace User
