// A test's body run in a program folder of its own: a real copy of the test
// program among links to the build's files, the left-out entries the
// child's own, and the child's failure the test's.

#include "testsupport/own_program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "testsupport/child_test.h"
#include "testsupport/test_child.h"

namespace {

QString programFolder() { return QCoreApplication::applicationDirPath(); }

TEST(OwnProgramFolder, TheBodyRunsInAFolderOfItsOwn) {
  if (!testsupport::inProgramFolderOfItsOwn({"Templates", "Help"})) return;
  const QString folder = programFolder();
  const QFileInfo program(QCoreApplication::applicationFilePath());
  EXPECT_TRUE(program.isFile() && !program.isSymLink());
  // The only test program here is this one: not the build's folder.
  EXPECT_EQ(QDir(folder).entryList({"*_tests"}, QDir::Files),
            QStringList{testsupport::TestChild::thisProgram()});
  EXPECT_TRUE(QFileInfo(folder + "/sortavo_regsvr").isSymLink());
  EXPECT_TRUE(QFileInfo(folder + "/sortavo_regsvr").isExecutable());
  for (const char* leftOut : {"Templates", "Help"}) {
    EXPECT_FALSE(QFileInfo::exists(folder + "/" + leftOut)) << leftOut;
  }
  ASSERT_TRUE(QDir().mkpath(folder + "/Templates"));
  QFile own(folder + "/Templates/Own.osl");
  EXPECT_TRUE(own.open(QIODevice::WriteOnly));
}

TEST(OwnProgramFolderChild, DISABLED_FailsInItsFolder) {
  if (!testsupport::inProgramFolderOfItsOwn()) return;
  ADD_FAILURE() << "failed in " << programFolder().toStdString();
}

TEST(OwnProgramFolderChild, DISABLED_PassesInItsFolder) {
  if (!testsupport::inProgramFolderOfItsOwn()) return;
  std::printf("passed in %s\n", qPrintable(programFolder()));
}

// The body runs once, in the grandchild, and its result is the test's: a
// failure comes with the grandchild's output, a pass says nothing.
TEST(OwnProgramFolder, TheChildsResultIsTheTests) {
  const QString bin = programFolder();
  const struct {
    const char* test;
    bool passed;
    QStringList said;
    QStringList notSaid;
  } cases[] = {
      {"OwnProgramFolderChild.DISABLED_FailsInItsFolder", false,
       {"in its own program folder", "failed in "}, {"failed in " + bin + "\n"}},
      {"OwnProgramFolderChild.DISABLED_PassesInItsFolder", true, {}, {"passed in "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.test);
    const testsupport::ChildResult result = testsupport::runChildTest(c.test, 100000);
    EXPECT_EQ(result.passed(), c.passed) << result.output.toStdString();
    for (const QString& text : c.said) {
      EXPECT_TRUE(result.output.contains(text)) << text.toStdString();
    }
    for (const QString& text : c.notSaid) {
      EXPECT_FALSE(result.output.contains(text)) << text.toStdString();
    }
  }
}

}  // namespace
