#pragma once
// Another program holding a database file: the sqlite3 command in a child
// process, inside BEGIN EXCLUSIVE until the object goes, as a program that
// writes a large picture, compacts or checks the archive holds it. Every
// other connection's read and write of the file waits for it meanwhile.
//
//   testsupport::SqliteCommandHold hold(subPath);
//   ASSERT_TRUE(hold.held()) << hold.output();

#include <QProcess>
#include <QString>

namespace testsupport {

class SqliteCommandHold {
 public:
  explicit SqliteCommandHold(const QString& path);
  ~SqliteCommandHold();  // rolls back and lets the command end
  SqliteCommandHold(const SqliteCommandHold&) = delete;
  SqliteCommandHold& operator=(const SqliteCommandHold&) = delete;

  // Whether the command took the exclusive lock; what it said when not.
  bool held() const { return held_; }
  QString output() const { return output_; }
  // Ends the hold now: the transaction rolled back, the command gone.
  void release();

 private:
  QProcess process_;
  QString output_;
  bool held_ = false;
};

}  // namespace testsupport
