#pragma once
// For tests of programs that look at a file again and again while they wait
// (a settings lock): counts the times the file is opened, by any process,
// from the moment the object is made.

#include <QString>

namespace testsupport {

class FileOpens {
 public:
  explicit FileOpens(const QString& path);
  ~FileOpens();
  FileOpens(const FileOpens&) = delete;
  FileOpens& operator=(const FileOpens&) = delete;

  // False when the file cannot be watched (it is not there).
  bool watching() const { return watch_ >= 0; }
  // Waits up to `ms` for opens to come; the opens counted so far.
  int wait(int ms);

 private:
  int fd_ = -1;
  int watch_ = -1;
  int opens_ = 0;
};

}  // namespace testsupport
