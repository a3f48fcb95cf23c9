// `make run ARGS="..."` hands the switches to the program it starts.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "testsupport/test_environment.h"

namespace {

TEST(RunSwitches, MakeRunPassesArgsToTheStartScript) {
  QProcess make;
  make.start(QStringLiteral("make"), {QStringLiteral("-n"), QStringLiteral("-C"),
                                      QStringLiteral(SORTAVO_SOURCE_DIR), QStringLiteral("run"),
                                      QStringLiteral("BUILD_DIR=elsewhere"),
                                      QStringLiteral("ARGS=-ecf -hidden")});
  ASSERT_TRUE(make.waitForFinished(30000));
  const QString printed = QString::fromUtf8(make.readAllStandardOutput());
  EXPECT_TRUE(printed.contains(QStringLiteral("./scripts/run-main.sh elsewhere -ecf -hidden")))
      << printed.toStdString();
}

TEST(RunSwitches, TheStartScriptPassesThemToTheProgram) {
  const QString build = testsupport::makeScratchDir(QStringLiteral("runswitches"));
  ASSERT_TRUE(QDir(build).mkpath(QStringLiteral("bin")));
  const QString program = build + QStringLiteral("/bin/sortavo_main");
  QFile fake(program);
  ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
  fake.write("#!/bin/sh\nprintf '%s|' \"$@\" > switches.txt\n");
  fake.close();
  fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
  run.setProcessEnvironment(env);
  run.start(QStringLiteral("bash"), {QStringLiteral(SORTAVO_SOURCE_DIR "/scripts/run-main.sh"),
                                     build, QStringLiteral("-debug"), QStringLiteral("-ecf")});
  ASSERT_TRUE(run.waitForFinished(30000));
  EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
  QFile switches(build + QStringLiteral("/bin/switches.txt"));
  ASSERT_TRUE(switches.open(QIODevice::ReadOnly));
  EXPECT_EQ(switches.readAll(), "-debug|-ecf|");
}

}  // namespace
