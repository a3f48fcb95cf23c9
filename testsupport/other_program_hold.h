#pragma once
// For tests: another program holding a database file, as one does while it
// writes, compacts or checks an archive: the sqlite3 command in a child
// process, inside BEGIN EXCLUSIVE until released. Its lock is another
// process's, seen through the file system as any other program's would be.

#include <QProcess>
#include <QString>

namespace testsupport {

class OtherProgramHold {
 public:
  // Starts the child and waits until it holds `path` (see held()).
  explicit OtherProgramHold(const QString& path);
  // Releases the file, if still held.
  ~OtherProgramHold();
  OtherProgramHold(const OtherProgramHold&) = delete;
  OtherProgramHold& operator=(const OtherProgramHold&) = delete;

  // Whether the child took the file's exclusive lock.
  bool held() const { return held_; }
  // Ends the transaction and the child; the file is free afterwards.
  void release();
  // What the child wrote to its error output (why it did not hold).
  QString errors() const { return errors_; }

 private:
  QProcess process_;
  bool held_ = false;
  QString errors_;
};

}  // namespace testsupport
