/*
 * Reruns the current test in a child process, started from a copy of the program in a scratch
 * folder. The parent names that folder in an environment variable and returns false; the child
 * calls the same function, finds its own folder named there, and returns true so that the body
 * runs.
 */
#include "testsupport/own_program_folder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "testsupport/child_test.h"
#include "testsupport/program_folder.h"
#include "testsupport/test_environment.h"

namespace testsupport {
namespace {

// Names the folder made for the child. Compared with the child's own folder,
// so a grandchild started elsewhere does not take it for its own.
constexpr char kOwnFolderVariable[] = "SORTAVO_TEST_OWN_PROGRAM_FOLDER";

// Resolves links, so two spellings of one folder compare equal; a path that does not exist gives
// an empty string.
QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

}  // namespace

bool inProgramFolderOfItsOwn(const QStringList& leaveOut, int timeoutMs) {
  const QString bin = QCoreApplication::applicationDirPath();
  const QString marked = qEnvironmentVariable(kOwnFolderVariable);
  if (!marked.isEmpty() && canonical(marked) == canonical(bin)) return true;

  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  if (!test) {
    ADD_FAILURE() << "inProgramFolderOfItsOwn is for a test's body";
    return false;
  }
  // Suite and Name become Suite.Name, Google Test's full name for one test.
  const QString name =
      QString::fromUtf8(test->test_suite_name()) + '.' + QString::fromUtf8(test->name());
  const QString folder = makeScratchDir(QStringLiteral("program"));
  const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  if (!fillProgramFolder(bin, folder, program, leaveOut)) {
    ADD_FAILURE() << "cannot copy " << program.toStdString() << " to " << folder.toStdString();
    return false;
  }
  const ChildResult child = runChildTestAs(folder + '/' + program, name, timeoutMs,
                                           {QString::fromLatin1(kOwnFolderVariable) + '=' + folder});
  EXPECT_TRUE(child.passed()) << "in its own program folder " << folder.toStdString() << ":\n"
                              << child.output.toStdString();
  // False even after a pass, because the body has already run in the child.
  return false;
}

}  // namespace testsupport
