/*
 * Makes a temporary directory whose name carries the id of the creating process, so that a later
 * sweep can tell directories still in use from those whose process has ended.
 */
#include "output/mail_folder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "foundations/private_temp.h"

namespace output {
namespace {

constexpr char kPrefix[] = "sortavo-mail-";

bool processRuns(long pid) {
  // A matched name holds up to ten digits: 4294967297 would narrow to 1 in a 32-bit pid_t, and
  // kill with 0 would address the caller's own process group.
  if (pid <= 0 || pid != long(pid_t(pid))) return false;
  // EPERM: it runs under another user.
  return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace

QString MakeMailFolder(const QString& tempRoot) {
  if (tempRoot.isEmpty()) return {};
  QByteArray pattern = QFile::encodeName(tempRoot + QLatin1Char('/') + QLatin1String(kPrefix) +
                                         QString::number(::getpid()) +
                                         QStringLiteral("-XXXXXX"));
  // mkdtemp writes the chosen name over the X's in pattern, which is then the path returned.
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return QFile::decodeName(pattern);
}

int RemoveStaleMailFolders(const QString& tempRoot) {
  static const QRegularExpression name(
      QStringLiteral("^%1(\\d{1,10})-.{6}$").arg(QLatin1String(kPrefix)));
  const QDir root(tempRoot);
  int removed = 0;
  for (const QString& entry : root.entryList(QDir::Dirs | QDir::Hidden | QDir::System |
                                             QDir::NoDotAndDotDot)) {
    const QRegularExpressionMatch m = name.match(entry);
    if (!m.hasMatch()) continue;
    const QString path = root.filePath(entry);
    struct stat st {};
    // lstat does not follow links, so a symbolic link with a matching name is skipped.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    if (processRuns(m.captured(1).toLong())) continue;
    PrivateTemp::RemoveTree(path);
    ++removed;
  }
  return removed;
}

}  // namespace output
