#pragma once
// Runs one test of the current test program in a child process: for what
// only a second process can show (locks, a program folder of its own, a
// process that goes away). The child test is usually named DISABLED_... so
// it runs only when asked for.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace testsupport {

struct ChildResult {
  int exitCode = -1;   // -1 when the child did not start or crashed
  QString output;      // stdout and stderr together
  bool passed() const { return exitCode == 0 && output.contains("[  PASSED  ] 1 test"); }
};

// Runs "Suite.Name" of this test program as a child and waits (timeoutMs).
ChildResult runChildTest(const QString& testName, int timeoutMs = 30000,
                         const QStringList& extraEnvironment = {});

// As runChildTest, with `program` (a copy of this test program elsewhere)
// started in its place.
ChildResult runChildTestAs(const QString& program, const QString& testName, int timeoutMs,
                           const QStringList& extraEnvironment = {});

// As runChildTest, with the test program first copied into `programFolder`
// together with the platform layers it links and `besideProgram` files
// (source path, file name), so that the child's program folder is that
// folder. `extraArguments` follow the test selection on the child's command
// line (switches such as "-debug"). A non-empty `programName` names the
// copy (the program file name the child sees).
ChildResult runChildTestInProgramFolder(const QString& testName, const QString& programFolder,
                                        const QList<QPair<QString, QString>>& besideProgram = {},
                                        int timeoutMs = 30000,
                                        const QStringList& extraArguments = {},
                                        const QString& programName = QString());

// For a test that a process ends cleanly however it ends: runs the child
// tests `childSuite`.DISABLED_ExitWithTheApplicationUp (which calls exit()
// with the application object up, as the display's loss does) and
// `childSuite`.DISABLED_EndAfterTheApplicationObject (which returns, so the
// test program's main destroys the application object first). Each must
// print `marker` and exit with 0; returns what each that did not printed,
// or nothing when both ended cleanly.
QString uncleanEnds(const QString& childSuite, const QString& marker);

// For a child that calls exit(status) in the middle of its work, as the
// display's loss ends a program: what was wrong with its end (a crash or
// another status, no `marker` printed before the exit, a report of a
// sanitizer or of the recognition engine's caches left in use), or nothing.
QString uncleanExit(const ChildResult& child, int status, const QString& marker);

}  // namespace testsupport
