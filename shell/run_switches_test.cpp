// `make run ARGS="..."` and `make run-reader ARGS="..."` hand the switches
// to the program each starts.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "testsupport/test_environment.h"

namespace {

TEST(RunSwitches, MakeRunPassesArgsToTheStartScript) {
  const struct {
    const char* goal;
    const char* program;  // how the script is told which program
  } cases[] = {{"run", "SCANNER= ./scripts"}, {"run-reader", "PROGRAM=sortavo_reader ./scripts"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.goal);
    QProcess make;
    // With -n, make prints the recipe's commands without running them, so no program starts. For
    // the goal run the output must hold "SCANNER= ./scripts/run-main.sh elsewhere -ecf -hidden":
    // the build directory first, then the switches.
    make.start(QStringLiteral("make"),
               {QStringLiteral("-n"), QStringLiteral("-C"), QStringLiteral(SORTAVO_SOURCE_DIR),
                QString::fromLatin1(c.goal), QStringLiteral("BUILD_DIR=elsewhere"),
                QStringLiteral("ARGS=-ecf -hidden")});
    ASSERT_TRUE(make.waitForFinished(30000));
    const QString printed = QString::fromUtf8(make.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QString::fromLatin1(c.program) +
                                 QStringLiteral("/run-main.sh elsewhere -ecf -hidden")))
        << printed.toStdString();
  }
}

// The script starts the program named by PROGRAM (the main program when
// unset) with the switches; any other name is refused.
TEST(RunSwitches, TheStartScriptPassesThemToTheProgram) {
  const struct {
    const char* program;  // PROGRAM, empty: unset
    const char* started;
  } cases[] = {{"", "sortavo_main"}, {"sortavo_reader", "sortavo_reader"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.started);
    const QString build = testsupport::makeScratchDir(QStringLiteral("runswitches"));
    ASSERT_TRUE(QDir(build).mkpath(QStringLiteral("bin")));
    // Both programs exist in each round, so starting the wrong one still writes switches.txt and
    // shows up as a wrong name, not as a missing file.
    for (const char* name : {"sortavo_main", "sortavo_reader"}) {
      QFile fake(build + QStringLiteral("/bin/") + QString::fromLatin1(name));
      ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
      // The shell's printf repeats its format for each argument, so the file holds the program's
      // name and its switches, each closed by a bar: "sortavo_main|-debug|-ecf|". The file name is
      // relative, so the test also relies on the script starting the program inside bin.
      fake.write(QByteArray("#!/bin/sh\nprintf '%s|' ") + name + " \"$@\" > switches.txt\n");
      fake.close();
      fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
    // A PROGRAM inherited from the caller of the tests would spoil the first case, which needs it
    // unset.
    env.remove(QStringLiteral("PROGRAM"));
    if (*c.program) env.insert(QStringLiteral("PROGRAM"), QString::fromLatin1(c.program));
    run.setProcessEnvironment(env);
    run.start(QStringLiteral("bash"), {QStringLiteral(SORTAVO_SOURCE_DIR "/scripts/run-main.sh"),
                                       build, QStringLiteral("-debug"), QStringLiteral("-ecf")});
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    QFile switches(build + QStringLiteral("/bin/switches.txt"));
    ASSERT_TRUE(switches.open(QIODevice::ReadOnly));
    EXPECT_EQ(switches.readAll(), QByteArray(c.started) + "|-debug|-ecf|");
  }

  QProcess refused;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // This name is a path leading out of the directory and not just an unknown word. The script must
  // end with code 2, which also tells a refusal from the 0 of a normal start.
  env.insert(QStringLiteral("PROGRAM"), QStringLiteral("../../bin/sh"));
  refused.setProcessEnvironment(env);
  refused.start(QStringLiteral("bash"), {QStringLiteral(SORTAVO_SOURCE_DIR "/scripts/run-main.sh"),
                                         testsupport::makeScratchDir(QStringLiteral("refused"))});
  ASSERT_TRUE(refused.waitForFinished(30000));
  EXPECT_EQ(refused.exitCode(), 2);
}

}  // namespace
