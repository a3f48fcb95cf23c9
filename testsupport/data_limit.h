#pragma once
// For tests of what the program does short of memory: limits the memory this
// process may map for data to what it maps now and `more` bytes, as a
// machine short of memory would, for the length of a scope. Run such tests
// in a child process (testsupport/child_test.h): the limit is the process's.

#include <QtGlobal>
#include <sys/resource.h>

namespace testsupport {

class DataLimit {
 public:
  explicit DataLimit(qint64 more);
  ~DataLimit();
  DataLimit(const DataLimit&) = delete;
  DataLimit& operator=(const DataLimit&) = delete;

  // True when `bytes` more cannot be mapped, as the limit means (a machine
  // or sanitizer that does not keep the limit answers false).
  static bool refuses(qint64 bytes);

 private:
  rlimit saved_{};
};

}  // namespace testsupport
