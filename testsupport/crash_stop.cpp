/*
 * Counts the writes, truncations and deletes the shim reports and holds the process at the chosen
 * one. Each is reported before it is made, so a stop at 3 comes with the third change still
 * undone.
 */
#include "testsupport/crash_stop.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "testsupport/file_change_shim.h"

namespace testsupport {
namespace {

std::atomic<long long> g_changes{0};
std::atomic<long long> g_stopAt{0};

void counted() {
  const long long n = ++g_changes;
  if (n == g_stopAt.load()) stopHere();
}

void onFileChange(ShimEvent event, ShimFileRole, const char*) {
  if (event == ShimEvent::Write || event == ShimEvent::Truncate || event == ShimEvent::Delete)
    counted();
}

}  // namespace

void stopHere() {
  static const char line[] = "STOPPED\n";
  std::fflush(stdout);
  [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line, sizeof line - 1);
  // pause() returns after a handled signal, so the loop is what keeps the process here.
  for (;;) ::pause();
}

void stopAtFileChange(long long n) {
  g_stopAt = n;
  InstallFileChangeShim("sortavo-crash-counting", onFileChange);
}

long long fileChanges() { return g_changes.load(); }

}  // namespace testsupport
