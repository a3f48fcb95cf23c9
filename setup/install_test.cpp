// The medium's install step (English/Setup, Dutch/Setup) on a medium made of
// the build's own program files.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "controls/trovbtn.h"
#include "platform/com/registration.h"
#include "testsupport/test_environment.h"

namespace {

// The program files are taken from the folder of the running test executable.
QString programDir() { return QCoreApplication::applicationDirPath(); }

// Calls itself for each subfolder. A failed copy ends only the level it happens in, since the
// ASSERT returns from that call alone.
void copyTree(const QString& from, const QString& to) {
  QDir().mkpath(to);
  QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString target = to + '/' + it.fileName();
    if (QFileInfo(path).isDir()) {
      copyTree(path, target);
    } else {
      ASSERT_TRUE(QFile::copy(path, target)) << path.toStdString();
    }
  }
}

// A medium holding what the install step needs of the program folder.
QString makeMedium() {
  const QString medium = testsupport::makeScratchDir("medium");
  const QString program = medium + "/Sortavo";
  QDir().mkpath(program);
  // The libraries are picked by pattern, so a new one in the program folder reaches the medium
  // without a change here.
  for (const QString& name : QDir(programDir()).entryList({"lib*.so"}, QDir::Files))
    QFile::copy(programDir() + '/' + name, program + '/' + name);
  for (const char* tool : {"sortavo_regsvr", "sortavo_install_archive"})
    QFile::copy(programDir() + '/' + tool, program + '/' + tool);
  copyTree(programDir() + "/Templates", program + "/Templates");
  for (const char* language : {"English", "Dutch"}) {
    QDir().mkpath(medium + '/' + language);
    // Both language folders get the same script. The tests start it with the same kind of
    // arguments, so the folder it is started from is what tells it which language to speak.
    QFile::copy(SORTAVO_SOURCE_DIR "/setup/install.sh", medium + '/' + language + "/Setup");
    // The script is started directly as a program, so it needs the owner's execute bit.
    QFile::setPermissions(medium + '/' + language + "/Setup",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  return medium;
}

struct InstallRun {
  int exitCode;
  QString output;
};

InstallRun install(const QString& setup, const QStringList& args,
                   const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  // Output and errors are read as one stream, so a test finds a message whichever of the two it
  // was written to.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(setup, args);
  p.waitForFinished(60000);
  // A crash becomes -1, which no script can return as its own exit code, so the checks for 0 and 1
  // both fail on it.
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAll())};
}

TEST(InstallStep, CopiesRegistersWritesTheArchiveAndAddsValidMenuEntries) {
  const QString medium = makeMedium();
  // A folder whose name needs every kind of quoting in a menu entry.
  const QString target = testsupport::makeScratchDir("home") + "/Bob's \"Sortavo\" $1 100%";
  const InstallRun english = install(medium + "/English/Setup", {target});
  ASSERT_EQ(english.exitCode, 0) << qPrintable(english.output);
  EXPECT_TRUE(english.output.contains("Sortavo is installed in " + target))
      << qPrintable(english.output);

  EXPECT_TRUE(QFileInfo(target + "/sortavo_regsvr").isExecutable());
  // The registration was made by another process and is read back here. Its path has to lie in the
  // target folder, since one on the medium would break once the medium is gone.
  EXPECT_EQ(com::InprocServerPath(com::CLSID_TrovProgressBar), target + "/libTrovBtn.so");
  EXPECT_EQ(com::InprocServerPath(com::CLSID_TrovLabel), target + "/libTrovBtn.so");
  EXPECT_TRUE(QFile::exists(target + "/Scanbases/Scanbase30.dat"));
  const QString apps = testsupport::dataDir() + "/applications";
  for (const char* entry : {"sortavo.desktop", "sortavo-reader.desktop"}) {
    QFile f(apps + '/' + entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << entry;
    const QString text = QString::fromUtf8(f.readAll());
    // The icon's path is expected exactly as it is, without quoting. Of the command only the
    // opening quote is checked here; its escapes are left to the validator below.
    EXPECT_TRUE(text.contains("Icon=" + target + "/sortavo.png")) << qPrintable(text);
    EXPECT_TRUE(text.contains("Exec=\"")) << qPrintable(text);
    // The entry reads back as the program's path.
    if (QFileInfo::exists("/usr/bin/desktop-file-validate")) {
      EXPECT_EQ(QProcess::execute("desktop-file-validate", {f.fileName()}), 0);
    }
  }

  // Again, in Dutch: the archive already there is kept as it is.
  QFile archive(target + "/Scanbases/Scanbase30.dat");
  // Four extra bytes mark the archive. A second install that wrote a fresh one would lose them and
  // change the size.
  ASSERT_TRUE(archive.open(QIODevice::Append));
  archive.write("kept");
  archive.close();
  // Taken after the close, when the added bytes have reached the file.
  const qint64 size = QFileInfo(archive).size();
  const InstallRun dutch = install(medium + "/Dutch/Setup", {target});
  ASSERT_EQ(dutch.exitCode, 0) << qPrintable(dutch.output);
  EXPECT_TRUE(dutch.output.contains("Sortavo is geïnstalleerd in " + target))
      << qPrintable(dutch.output);
  EXPECT_EQ(QFileInfo(archive).size(), size);
  // Removes the class registrations, which would otherwise still name this test's scratch folder
  // in later tests.
  com::ApplyRegistryScript({{com::ScriptStep::DeleteTree, "CLSID", "", ""}});
}

TEST(InstallStep, AMediumWithoutItsFilesSaysSoInItsLanguage) {
  const QString medium = testsupport::makeScratchDir("broken");
  QDir().mkpath(medium + "/Dutch");
  // The medium gets the script but no Sortavo folder beside its language folder, which is what the
  // script has to notice.
  QFile::copy(SORTAVO_SOURCE_DIR "/setup/install.sh", medium + "/Dutch/Setup");
  QFile::setPermissions(medium + "/Dutch/Setup", QFile::ReadOwner | QFile::ExeOwner);
  // The target is a folder that exists, so the missing program files are the one thing left to
  // fail on.
  const InstallRun run = install(medium + "/Dutch/Setup", {testsupport::makeScratchDir("t")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.output.contains("De installatiebestanden zijn niet gevonden"))
      << qPrintable(run.output);
}

// A stand-in for the medium's box program that writes down what it was
// asked to show, one argument a line.
void recordingReport(const QString& medium) {
  const QString path = medium + "/setup_report";
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Only %1 is filled in, with the medium's folder; the %s is left for the shell's printf. Quoting
  // "$@" keeps a text with spaces on one line, and >> adds each further call to the same record.
  f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"%1/report.txt\"\n").arg(medium).toUtf8());
  f.close();
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList reported(const QString& medium) {
  QFile f(medium + "/report.txt");
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

TEST(InstallStep, ItsLastWordShowsInABoxWhereThereIsAScreen) {
  QProcessEnvironment screen = QProcessEnvironment::systemEnvironment();
  screen.insert("DISPLAY", ":7");
  QProcessEnvironment none = screen;
  // Both variables go, as a Wayland session on the test machine would otherwise still count as a
  // screen.
  none.remove("DISPLAY");
  none.remove("WAYLAND_DISPLAY");

  const QString medium = makeMedium();
  // Comes after the medium is made, because opening a file for writing does not create its folder.
  recordingReport(medium);
  const QString target = testsupport::makeScratchDir("boxed") + "/Sortavo";
  // The run without a screen goes first. The record is never cleared, so a line from the other run
  // would spoil the check that it is empty.
  ASSERT_EQ(install(medium + "/English/Setup", {target}, none).exitCode, 0);
  EXPECT_TRUE(reported(medium).isEmpty()) << "a box without a screen";
  ASSERT_EQ(install(medium + "/Dutch/Setup", {target}, screen).exitCode, 0);
  // The whole list is compared, so a second box or an extra argument fails too.
  EXPECT_EQ(reported(medium),
            QStringList({"--installed", "--dutch", "Sortavo is geïnstalleerd in " + target + "."}));
  com::ApplyRegistryScript({{com::ScriptStep::DeleteTree, "CLSID", "", ""}});

  // A failure shows what failed.
  const QString broken = testsupport::makeScratchDir("broken-boxed");
  QDir().mkpath(broken + "/English");
  QFile::copy(SORTAVO_SOURCE_DIR "/setup/install.sh", broken + "/English/Setup");
  QFile::setPermissions(broken + "/English/Setup", QFile::ReadOwner | QFile::ExeOwner);
  recordingReport(broken);
  EXPECT_EQ(install(broken + "/English/Setup", {target}, screen).exitCode, 1);
  // English is the box's default: no language argument is passed, where the Dutch run above has
  // "--dutch".
  EXPECT_EQ(reported(broken), QStringList({"--failed", "The installation files were not found in " +
                                                           broken + "/Sortavo."}));
}

}  // namespace
