/*
 * Lowers the process's data limit for the life of an object, to what the kernel says is mapped now
 * plus an allowance, and probes it with a trial mapping.
 */
#include "testsupport/data_limit.h"

#include <sys/mman.h>

#include <QByteArray>
#include <QFile>

namespace testsupport {
namespace {

// The data this process maps now, as the kernel counts it against the limit.
qint64 mappedData() {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return 0;
  // "VmData: 2048 kB" yields 2048 * 1024 = 2097152 bytes.
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmData:")) return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
  return 0;
}

}  // namespace

DataLimit::DataLimit(qint64 more) {
  getrlimit(RLIMIT_DATA, &saved_);
  rlimit limit = saved_;
  // Only the soft limit changes, so the destructor may raise it again without privileges.
  limit.rlim_cur = rlim_t(mappedData() + more);
  setrlimit(RLIMIT_DATA, &limit);
}

DataLimit::~DataLimit() { setrlimit(RLIMIT_DATA, &saved_); }

bool DataLimit::refuses(qint64 bytes) {
  void* p = ::mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return true;
  ::munmap(p, size_t(bytes));
  return false;
}

}  // namespace testsupport
