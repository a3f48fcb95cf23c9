#include "testsupport/other_program_hold.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

namespace testsupport {

namespace {

constexpr int kStartMs = 20000;

}  // namespace

OtherProgramHold::OtherProgramHold(const QString& path) {
  const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
  if (sqlite3.isEmpty()) {
    errors_ = QStringLiteral("the sqlite3 command is not installed");
    return;
  }
  process_.setProcessChannelMode(QProcess::SeparateChannels);
  // -bail: a BEGIN that fails prints no mark; the child then just ends.
  process_.start(sqlite3, {QStringLiteral("-batch"), QStringLiteral("-bail"), path});
  if (!process_.waitForStarted(kStartMs)) {
    errors_ = process_.errorString();
    return;
  }
  // A passing lock of this process's own connections is waited out.
  process_.write(".timeout 10000\nBEGIN EXCLUSIVE;\nSELECT 'held-by-other-program';\n");
  QByteArray out;
  const QDeadlineTimer deadline(kStartMs);
  while (!out.contains("held-by-other-program") && !deadline.hasExpired() &&
         process_.state() == QProcess::Running) {
    process_.waitForReadyRead(50);
    out += process_.readAllStandardOutput();
  }
  held_ = out.contains("held-by-other-program");
  errors_ = QString::fromLocal8Bit(process_.readAllStandardError());
}

OtherProgramHold::~OtherProgramHold() {
  release();
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(5000);
  }
}

void OtherProgramHold::release() {
  if (process_.state() == QProcess::Running) {
    process_.write("ROLLBACK;\n.quit\n");
    process_.closeWriteChannel();
    process_.waitForFinished(kStartMs);
  }
  held_ = false;
}

}  // namespace testsupport
