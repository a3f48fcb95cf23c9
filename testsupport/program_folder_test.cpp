// The starter of the build's programs: both of the installer's components
// registered as `make run` registers them, a missing one reported, and a
// program folder of its own.

#include "testsupport/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "conversion/vmdbconvert.h"
#include "controls/trovbtn.h"
#include "platform/com/registration.h"
#include "testsupport/test_child.h"
#include "testsupport/test_environment.h"

namespace {

QString bin() { return QCoreApplication::applicationDirPath(); }
QString canonical(const QString& name) { return QFileInfo(bin() + "/" + name).canonicalFilePath(); }

TEST(ProgramFolder, RegistersTheConversionComponentAndTheControlLibrary) {
  ASSERT_EQ(testsupport::registerInstalledComponents(bin()).toStdString(), "");
  EXPECT_EQ(com::InprocServerPath(com::CLSID_DBConversion), canonical("libvmdbconvert.so"));
  EXPECT_EQ(com::InprocServerPath(com::CLSID_TrovLabel), canonical("libTrovBtn.so"));
  EXPECT_EQ(com::InprocServerPath(com::CLSID_TrovProgressBar), canonical("libTrovBtn.so"));
}

// A folder lacking one of them: the other is still registered, the missing
// one is named, and nothing claims success.
TEST(ProgramFolder, AMissingComponentIsReported) {
  for (const QString& missing : testsupport::installedComponents()) {
    SCOPED_TRACE(missing.toStdString());
    const QString folder = testsupport::makeScratchDir("partial");
    ASSERT_TRUE(QFile::link(bin() + "/sortavo_regsvr", folder + "/sortavo_regsvr"));
    for (const QString& component : testsupport::installedComponents()) {
      if (component == missing) continue;
      ASSERT_TRUE(QFile::link(canonical(component), folder + "/" + component));
    }
    const QString error = testsupport::registerInstalledComponents(folder);
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();
    for (const QString& component : testsupport::installedComponents()) {
      if (component == missing) continue;
      EXPECT_FALSE(error.contains(component)) << error.toStdString();
    }
  }
}

TEST(ProgramFolder, CopiesTheProgramAndLinksTheRest) {
  const QString folder = testsupport::makeScratchDir("program");
  ASSERT_TRUE(testsupport::fillProgramFolder(bin(), folder, "sortavo_regsvr", {"libTrovBtn.so"}));
  const QFileInfo program(folder + "/sortavo_regsvr");
  EXPECT_TRUE(program.isFile() && !program.isSymLink());
  EXPECT_TRUE(program.isExecutable());
  EXPECT_TRUE(QFileInfo(folder + "/libvmdbconvert.so").isSymLink());
  EXPECT_FALSE(QFileInfo::exists(folder + "/libTrovBtn.so"));
  EXPECT_FALSE(QFileInfo::exists(folder + "/" + testsupport::TestChild::thisProgram()));
  EXPECT_FALSE(testsupport::fillProgramFolder(bin(), testsupport::makeScratchDir("none"), "no_such_program"));

  // A test program as the program: copied, the other test programs left out.
  const QString tests = testsupport::makeScratchDir("test-program");
  const QString self = testsupport::TestChild::thisProgram();
  ASSERT_TRUE(testsupport::fillProgramFolder(bin(), tests, self));
  const QFileInfo copy(tests + "/" + self);
  EXPECT_TRUE(copy.isFile() && !copy.isSymLink());
  EXPECT_EQ(QDir(tests).entryList({"*_tests"}, QDir::Files), QStringList{self});
}

}  // namespace
