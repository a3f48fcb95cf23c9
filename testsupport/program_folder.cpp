/*
 * Runs the registration tool once for each library found and gathers failures as lines of text, so
 * one bad library does not stop the next. Separately, it builds a program folder from symbolic
 * links plus one real copy; the two jobs share no state.
 */
#include "testsupport/program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace testsupport {

QStringList installedComponents() {
  return {QStringLiteral("libvmdbconvert.so"), QStringLiteral("libTrovBtn.so")};
}

QString registerInstalledComponents(const QString& bin, const QProcessEnvironment& environment) {
  const QDir dir(bin);
  QStringList failures;
  for (const QString& component : installedComponents()) {
    // Links are resolved here, so a linked folder registers the real library's path; a file that
    // does not exist gives an empty string.
    const QString library = QFileInfo(dir.filePath(component)).canonicalFilePath();
    if (library.isEmpty()) {
      failures << component + " is missing in " + bin;
      continue;
    }
    QProcess regsvr;
    regsvr.setProcessEnvironment(environment);
    regsvr.setProcessChannelMode(QProcess::MergedChannels);
    regsvr.start(dir.filePath(QStringLiteral("sortavo_regsvr")), {library});
    if (!regsvr.waitForFinished(60000) || regsvr.exitStatus() != QProcess::NormalExit ||
        regsvr.exitCode() != 0) {
      failures << component + " could not be registered: " + regsvr.errorString() + " " +
                      QString::fromLocal8Bit(regsvr.readAll()).trimmed();
    }
  }
  return failures.join('\n');
}

bool fillProgramFolder(const QString& bin, const QString& folder, const QString& program,
                       const QStringList& leaveOut) {
  const QDir dir(bin);
  QDir().mkpath(folder);
  bool copied = false;
  for (const QString& name : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
    // Tested before the exclusions, so a program whose name ends in _tests is still copied.
    // QFile::copy does not overwrite, so filling the same folder twice returns false.
    if (name == program)
      copied = QFile::copy(dir.filePath(name), folder + "/" + name);
    else if (name != QLatin1String("sortavo.log") && !name.endsWith(QLatin1String("_tests")) &&
             !leaveOut.contains(name))
      QFile::link(dir.filePath(name), folder + "/" + name);
  }
  return copied;
}

}  // namespace testsupport
