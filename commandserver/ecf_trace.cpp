#include "commandserver/ecf_trace.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commandserver/ecf_server_start.h"
#include "foundations/log_writer.h"
#include "foundations/program_state/program_globals.h"

namespace ECF {
namespace {

bool& traceOff() {
  static bool off = false;
  return off;
}

}  // namespace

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
  // The C library's local time, as the channel library stamps its own lines:
  // a line is written for every command, and a QDateTime with its locale
  // formatting costs more than the write.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[64];
  const std::size_t stampSize =
      std::strftime(stamp, sizeof stamp, "[%Y-%m-%d] [%H:%M:%S]: ", &local);
  QByteArray line = QByteArrayLiteral("ECF App    ");
  line.append(stamp, qsizetype(stampSize));
  line.append(text.toUtf8());
  line.append("\r\n");
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // A file someone else planted in the shared folder is not ours to extend.
  struct stat st{};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            st.st_nlink == 1;
  if (ok) ok = ::write(fd, line.constData(), size_t(line.size())) == line.size();
  ::close(fd);
  return ok;
}

bool StartTraceFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat st{};
  // The old trace of this user goes; whatever another user keeps under the
  // name stays theirs (root included: /tmp holds every user's files).
  if (::lstat(name.constData(), &st) == 0 && st.st_uid == ::geteuid() && !S_ISDIR(st.st_mode))
    ::unlink(name.constData());
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    traceOff() = false;
    return true;
  }
  const int error = errno;
  traceOff() = true;
  if (::lstat(name.constData(), &st) == 0 && st.st_uid != ::geteuid()) {
    User::WriteLog(QStringLiteral("ECF: The trace file [%1] belongs to another user: the trace is off.")
                       .arg(path),
                   true, LOG_ERROR);
  } else {
    User::WriteLog(QStringLiteral("ECF: The trace file [%1] cannot be created (%2): the trace is off.")
                       .arg(path, QString::fromLocal8Bit(std::strerror(error))),
                   true, LOG_ERROR);
  }
  return false;
}

bool TraceOff() { return traceOff(); }

}  // namespace ECF

namespace User {

void EcfTrace(const QString& format, const QStringList& arguments) {
  if (g_sLogFile.isEmpty() || ECF::TraceOff()) return;
  ECF::AppendTraceLine(ECF::LogFilePath(), ECF::FormatEcfTrace(format, arguments));
}

}  // namespace User
