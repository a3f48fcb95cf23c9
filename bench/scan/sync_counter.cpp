// Counts the flushes to disk this process asks for: fsync and fdatasync
// defined here take the place of the C library's for every caller in the
// process (SQLite included), count, and pass the call on.

#include "sync_counter.h"

#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<long> g_syncs{0};

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

long syncCalls() { return g_syncs.load(); }

extern "C" int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  ++g_syncs;
  return real(fd);
}

extern "C" int fdatasync(int fd) {
  static const auto real = next<int (*)(int)>("fdatasync");
  ++g_syncs;
  return real(fd);
}
