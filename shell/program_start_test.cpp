// The real program started in hidden command mode, as a client starts it:
// what a start, a search and an end leave in the log and in the temporary
// folder.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <string>

#include "commandserver/ecf_program_harness.h"
#include "platform/com/registration.h"
#include "shell/hp.h"
#include "testsupport/test_environment.h"

namespace {

using ecftest::connected;
using ecftest::expectReplies;
using ecftest::Program;

const QString kVerifyFailed = QStringLiteral("An error occured while verifying installed components!");
const QString kNoPatch = QStringLiteral("Patch file was not found!");
const QString kNoAnimation = QStringLiteral("Search: unable to display animation!");

QString imagingClassKey() {
  return QStringLiteral("CLSID/") + QString::fromLatin1(HP::kImagingClassId);
}

// What a temporary folder holds apart from the command channel's trace,
// which is meant to stay there.
QStringList leftIn(const QString& folder) {
  QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                            QDir::NoDotAndDotDot);
  left.removeAll(QStringLiteral("ecf.log"));
  return left;
}

// A healthy start logs no failure of the component check or of the search
// clip, also when searches load the search dialog again; the program's
// temporary files go with it.
TEST(ProgramStart, AHealthyStartLogsNoFailureAndTheEndLeavesNoTemporaryFiles) {
  ASSERT_EQ(com::ApplyRegistryScript({{com::ScriptStep::DeleteTree, imagingClassKey(), {}, {}}}), com::S_OK);
  const QString temp = testsupport::makeScratchDir("program-temp");
  const QString dir = testsupport::makeScratchDir("program-archive");
  const std::string db = (dir + "/archive.dat").toStdString();
  Program program(ecftest::ProgramOptions{.environment = {{"TMPDIR", temp}}});
  ASSERT_TRUE(program.log().contains("ECF: Initialized: listening..."));
  auto client = connected();
  expectReplies(*client, {
      {"[8](" + db + ")", "<BOOL>1"},
      {"[11](\\Inbox\\2004\\)", "<NUM>2"},
      {"[77](Inbox)(1)", "<BOOL>1"},
      {"[46](2004)", "<BOOL>1"},
  });
  std::string error;
  ASSERT_TRUE(client->SendText("[7]", &error));
  ASSERT_TRUE(program.process().waitForFinished(20000));
  EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
  const QString log = program.log();
  EXPECT_TRUE(log.contains("ECF: Initialized: listening..."));
  for (const QString& line : {kVerifyFailed, kNoPatch, kNoAnimation})
    EXPECT_FALSE(log.contains(line)) << line.toStdString();
  EXPECT_EQ(leftIn(temp), QStringList()) << leftIn(temp).join(' ').toStdString();
}

// An outside imaging control registered for the class and older than the
// program needs, with no updater to bring it up to date, is a real failure
// and still logged.
TEST(ProgramStart, AnOutdatedControlWithoutItsUpdaterIsLogged) {
  const QString control = QFileInfo(QCoreApplication::applicationDirPath() +
                                    "/testlibs/imaging-12.1.0.55/libimgctl12.so")
                              .absoluteFilePath();
  ASSERT_TRUE(QFileInfo(control).isFile());
  ASSERT_EQ(com::ApplyRegistryScript({{com::ScriptStep::Value,
                                       imagingClassKey() + "/InprocServer32", {}, control}}),
            com::S_OK);
  QString log;
  {
    Program program;
    log = program.log();
    ASSERT_TRUE(log.contains("ECF: Initialized: listening..."));
  }
  ASSERT_EQ(com::ApplyRegistryScript({{com::ScriptStep::DeleteTree, imagingClassKey(), {}, {}}}), com::S_OK);
  EXPECT_TRUE(log.contains(kNoPatch + "\r\n" + kVerifyFailed + "\r\n")) << log.toStdString();
  EXPECT_FALSE(log.contains(kNoAnimation));
}

}  // namespace
