/*
 * Drives an sqlite3 child process through its standard input to keep an exclusive lock on a
 * database. The constructor waits for a marker in the output, and release() or the destructor ends
 * the transaction and the process.
 */
#include "testsupport/sqlite_command_hold.h"

#include <QDeadlineTimer>

namespace testsupport {

SqliteCommandHold::SqliteCommandHold(const QString& path) {
  process_.setProcessChannelMode(QProcess::MergedChannels);
  // -bail: a BEGIN EXCLUSIVE that fails ends the command, so "HELD" is
  // printed only once the lock is taken.
  process_.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path});
  if (!process_.waitForStarted(10000)) {
    output_ = QStringLiteral("sqlite3 did not start: ") + process_.errorString();
    return;
  }
  // The marker is joined by the query, so the text HELD appears only in its result, not in the
  // statement sent.
  process_.write("BEGIN EXCLUSIVE;\nSELECT 'HE' || 'LD';\n");
  const QDeadlineTimer deadline(30000);
  while (!output_.contains(QStringLiteral("HELD")) && process_.state() == QProcess::Running &&
         !deadline.hasExpired()) {
    process_.waitForReadyRead(int(deadline.remainingTime()));
    output_ += QString::fromUtf8(process_.readAll());
  }
  held_ = output_.contains(QStringLiteral("HELD"));
}

SqliteCommandHold::~SqliteCommandHold() { release(); }

void SqliteCommandHold::release() {
  // Makes a second call harmless, such as the destructor's after an explicit release.
  if (process_.state() == QProcess::NotRunning) return;
  process_.write("ROLLBACK;\n.quit\n");
  process_.closeWriteChannel();
  if (!process_.waitForFinished(10000)) {
    process_.kill();
    process_.waitForFinished(5000);
  }
  held_ = false;
}

}  // namespace testsupport
