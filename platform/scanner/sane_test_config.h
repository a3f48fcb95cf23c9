#pragma once
// For tests: a SANE configuration of a test's own. SANE reads its
// configuration once per process (the first session), so a test that needs
// another test.conf runs a child test with it: the parent writes the folder
// and runs the child, the child adopts the folder before its first session.

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <stdexcept>

#include "testsupport/child_test.h"
#include "testsupport/test_environment.h"

namespace sanetest {

inline constexpr char kChildConfigVariable[] = "SORTAVO_TEST_SANE_DIR";

// A folder holding the project's test.conf with the given keys replaced
// ("read-limit" -> "true"), and a dll.conf naming the test backend, or no
// backend at all.
inline QString writeConfig(const QMap<QString, QString>& options, bool noBackend = false) {
  const QString dir = testsupport::makeScratchDir("sane");
  QFile dll(dir + "/dll.conf");
  if (!dll.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write dll.conf");
  dll.write(noBackend ? "" : "test\n");
  dll.close();
  QFile base(qEnvironmentVariable("SANE_CONFIG_DIR") + "/test.conf");
  QFile conf(dir + "/test.conf");
  if (!base.open(QIODevice::ReadOnly) || !conf.open(QIODevice::WriteOnly)) {
    throw std::runtime_error("cannot copy test.conf");
  }
  while (!base.atEnd()) {
    const QByteArray line = base.readLine();
    if (options.contains(QString::fromUtf8(line).section(' ', 0, 0).trimmed())) continue;
    conf.write(line);
  }
  for (auto it = options.begin(); it != options.end(); ++it) {
    conf.write((it.key() + " " + it.value() + "\n").toUtf8());
  }
  return dir;
}

// Runs "Suite.DISABLED_Name" as a child with SANE pointed at the
// configuration; `environment` adds NAME=value pairs for the child.
inline testsupport::ChildResult runWithConfig(const QString& test,
                                              const QMap<QString, QString>& options,
                                              bool noBackend = false,
                                              QStringList environment = {}) {
  environment << QString("%1=%2").arg(kChildConfigVariable, writeConfig(options, noBackend));
  // SANE's test backend stops its reader thread by asynchronous
  // cancellation; on a loaded machine that can catch the thread inside the
  // C library and leave the child stuck for good. The scanner layer lets
  // the reader end first where a frame's length is known, and before every
  // cancel (backend_threads.h); a hand scanner's frame, whose end is not
  // known, can still meet it. A child that does not finish is run again, up
  // to three runs; a real failure fails every run.
  testsupport::ChildResult result = testsupport::runChildTest(test, 30000, environment);
  for (int run = 2; run <= 3 && result.exitCode == -1; ++run)
    result = testsupport::runChildTest(test, 30000, environment);
  return result;
}

// In a child test, before anything opens SANE.
inline void adoptParentConfig() {
  const QByteArray dir = qgetenv(kChildConfigVariable);
  if (!dir.isEmpty()) qputenv("SANE_CONFIG_DIR", dir);
}

}  // namespace sanetest
