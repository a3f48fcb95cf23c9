/*
 * Turns a language's list index into an installer path and checks, starts or opens files, keeping
 * no state between calls.
 */
#include "setup/launcher.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace Setup {

QString InstallerPath(int index) {
  // With two entries, index 2 is already out of range.
  if (index < 0 || index >= int(std::size(kLanguages))) return QString();
  return QDir::current().filePath(QString::fromLatin1(kLanguages[index].installer));
}

QString MoviePath(const QString& programFolder) {
  return programFolder + QStringLiteral("/Extra/Sortavo.avi");
}

bool FileReadable(const QString& path) {
  if (path.isEmpty()) return false;
  QFile file(path);
  // The QFile destructor closes the file again.
  return file.open(QIODevice::ReadOnly);
}

bool StartDetached(const QString& program, QString* reason) {
  QProcess process;
  process.setProgram(program);
  process.setWorkingDirectory(QDir::currentPath());
  if (process.startDetached()) return true;
  // Written only on failure; the caller may pass null.
  if (reason) *reason = process.errorString();
  return false;
}

void OpenWithDesktop(const QString& path) {
  QProcess::startDetached(QStringLiteral("xdg-open"), {path});
}

}  // namespace Setup
