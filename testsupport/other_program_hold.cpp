/*
 * Drives the sqlite3 shell in a child process through its pipes. A command is followed by a
 * numbered marker, and counts as done once that marker comes back in the output. The constructor
 * opens the transaction, run() adds to it, release() commits it, and end() without a commit leaves
 * it to be rolled back.
 */
#include "testsupport/other_program_hold.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

namespace testsupport {

namespace {

// Milliseconds for each single wait on the child, so one ask() can take longer in all.
constexpr int kAnswerMs = 20000;

}  // namespace

OtherProgramHold::OtherProgramHold(const QString& path, Hold hold) {
  const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
  if (sqlite3.isEmpty()) {
    output_ = "the sqlite3 command is not installed";
    return;
  }
  process_.setProcessChannelMode(QProcess::MergedChannels);
  // -bail: a BEGIN that fails ends the child, so held() is never wrong.
  process_.start(sqlite3, {QStringLiteral("-batch"), QStringLiteral("-bail"), path});
  if (!process_.waitForStarted(kAnswerMs)) {
    output_ = process_.errorString().toUtf8();
    return;
  }
  // A passing lock of another connection is waited out.
  held_ = ask(".timeout 2000") &&
          ask(hold == Hold::Write ? "BEGIN IMMEDIATE;" : "BEGIN EXCLUSIVE;");
}

OtherProgramHold::~OtherProgramHold() { end(); }

bool OtherProgramHold::run(const QString& sql) {
  return held_ && ask((sql + QLatin1Char(';')).toUtf8());
}

bool OtherProgramHold::release() {
  if (!held_) return false;
  // Cleared before the COMMIT, so run() refuses further statements whether or not it succeeds.
  held_ = false;
  const bool committed = ask("COMMIT;");
  end();
  return committed;
}

bool OtherProgramHold::ask(const QByteArray& line) {
  // Numbered done-1, done-2 and so on, because output_ keeps the earlier markers.
  const QByteArray mark = "done-" + QByteArray::number(++asked_);
  process_.write(line + "\n.print " + mark + "\n");
  if (!process_.waitForBytesWritten(kAnswerMs)) return false;
  QDeadlineTimer deadline(kAnswerMs);
  while (!output_.contains(mark + "\n")) {
    // With -bail a failed statement ends the child before the marker is printed, which is how an
    // SQL error becomes false.
    if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) return false;
    process_.waitForReadyRead(50);
    output_ += process_.readAll();
  }
  return true;
}

void OtherProgramHold::end() {
  held_ = false;
  if (process_.state() == QProcess::NotRunning) return;
  process_.closeWriteChannel();  // sqlite3 ends; an open transaction is rolled back
  if (!process_.waitForFinished(kAnswerMs)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
  output_ += process_.readAll();
}

}  // namespace testsupport
