/*
 * Runs a single gtest test in a process of its own and hands back its output and exit code, so
 * that a test can judge how a whole process ends. The public starters all lead to run(), one of
 * them after copying the executable and its libraries into another folder. The two checks at the
 * end turn results into a text of faults, empty when there are none: one starts its children
 * itself, the other takes a result already obtained.
 */
#include "testsupport/child_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace testsupport {
namespace {

// Blocks until the child ends. The timeout counts once for the start and again for the run, so a
// call can take about twice timeoutMs. A child that doesn't start gives an untouched ChildResult.
ChildResult run(const QString& program, const QString& testName, int timeoutMs,
                const QStringList& extraEnvironment, const QStringList& extraArguments = {}) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& assignment : extraEnvironment) {
    // Split at the first '=', so "A=b=c" sets A to "b=c". An assignment replaces an inherited
    // variable of the same name.
    const qsizetype eq = assignment.indexOf('=');
    env.insert(assignment.left(eq), assignment.mid(eq + 1));
  }
  process.setProcessEnvironment(env);
  // The filter alone would not run a test whose name begins with DISABLED_; the second flag makes
  // such children run.
  process.start(program,
                QStringList{"--gtest_filter=" + testName, "--gtest_also_run_disabled_tests"} +
                    extraArguments);
  ChildResult result;
  if (!process.waitForStarted(timeoutMs)) return result;
  if (!process.waitForFinished(timeoutMs)) {
    // After the kill a second wait lets the process end, so that what it printed until then can
    // still be read below.
    process.kill();
    process.waitForFinished();
  }
  result.output = QString::fromLocal8Bit(process.readAll());
  // After a crash or a kill the exit code keeps its initial value, since exitCode() is only valid
  // for a normal exit.
  if (process.exitStatus() == QProcess::NormalExit) result.exitCode = process.exitCode();
  return result;
}

}  // namespace

ChildResult runChildTest(const QString& testName, int timeoutMs,
                         const QStringList& extraEnvironment) {
  return run(QCoreApplication::applicationFilePath(), testName, timeoutMs, extraEnvironment);
}

ChildResult runChildTestAs(const QString& program, const QString& testName, int timeoutMs,
                           const QStringList& extraEnvironment) {
  return run(program, testName, timeoutMs, extraEnvironment);
}

// The child runs from a copy, so its application directory is programFolder. A copy that fails
// returns an untouched result and starts nothing.
ChildResult runChildTestInProgramFolder(const QString& testName, const QString& programFolder,
                                        const QList<QPair<QString, QString>>& besideProgram,
                                        int timeoutMs, const QStringList& extraArguments,
                                        const QString& programName) {
  QDir().mkpath(programFolder);
  const QString self = QCoreApplication::applicationFilePath();
  const QString copy =
      programFolder + '/' + (programName.isEmpty() ? QFileInfo(self).fileName() : programName);
  // QFile::copy does not overwrite, so a copy left by an earlier run has to go first; the same
  // holds for the libraries below.
  QFile::remove(copy);
  if (!QFile::copy(self, copy)) return {};
  // The platform layers the program links come along; the libraries a test
  // wants present or missing are its own choice (besideProgram).
  const QDir programDir(QCoreApplication::applicationDirPath());
  for (const QString& layer :
       programDir.entryList({"libplatform_*.so", "libsortavo_*.so"}, QDir::Files)) {
    QFile::remove(programFolder + '/' + layer);
    if (!QFile::copy(programDir.filePath(layer), programFolder + '/' + layer)) return {};
  }
  // Copied after the layers, so an entry with a layer's name replaces that layer.
  for (const auto& [source, name] : besideProgram) {
    QFile::remove(programFolder + '/' + name);
    if (!QFile::copy(source, programFolder + '/' + name)) return {};
  }
  return run(copy, testName, timeoutMs, {}, extraArguments);
}

// Both children run even if the first one fails, and the text then holds the output of each that
// failed.
QString uncleanEnds(const QString& childSuite, const QString& marker) {
  QString faults;
  for (const char* child :
       {".DISABLED_ExitWithTheApplicationUp", ".DISABLED_EndAfterTheApplicationObject"}) {
    const ChildResult result = runChildTest(childSuite + QLatin1String(child));
    // A crash gives -1.
    if (result.exitCode != 0 || !result.output.contains(marker)) {
      faults += childSuite + QLatin1String(child) + " ended with " +
                QString::number(result.exitCode) + ":\n" + result.output + '\n';
    }
  }
  return faults;
}

// With status 0, a child that ended with 1 and lacks the marker "done" gives "ended with 1 instead
// of 0; never printed done:" and then its output.
QString uncleanExit(const ChildResult& child, int status, const QString& marker) {
  QStringList faults;
  // A crash gives -1; a sanitizer's report its own status.
  if (child.exitCode != status) {
    faults << "ended with " + QString::number(child.exitCode) + " instead of " +
                  QString::number(status);
  }
  // The marker is searched for whole, line break included; only the message trims it.
  if (!child.output.contains(marker)) faults << "never printed " + marker.trimmed();
  static const QRegularExpression report(
      QStringLiteral("(Address|Leak|Thread|UndefinedBehavior)Sanitizer|runtime error:|"
                     "WARNING! LEAK!"));
  // A report counts as a fault even when the exit code is the expected one.
  if (child.output.contains(report)) faults << QStringLiteral("reported a fault");
  if (faults.isEmpty()) return {};
  return faults.join(QStringLiteral("; ")) + ":\n" + child.output;
}

}  // namespace testsupport
