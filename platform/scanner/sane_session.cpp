/*
 * Counts the open sessions in globals behind guard(), which is taken after the SANE lock, so
 * openCount() need not wait for a page being read.
 */
#include "platform/scanner/sane_session.h"

#include <sane/sane.h>

#include <mutex>

#include "platform/scanner/sane_lock.h"

namespace scanner {
namespace {

std::mutex& guard() {
  static std::mutex m;
  return m;
}
int g_count = 0;
bool g_started = false;
SANE_Int g_version = 0;

}  // namespace

std::recursive_mutex& saneLock() {
  static std::recursive_mutex m;
  return m;
}

Session::Session() {
  const SaneCall call;
  std::lock_guard lock(guard());
  if (g_count == 0) {
    g_started = sane_init(&g_version, nullptr) == SANE_STATUS_GOOD;
  }
  // A failed start is counted too, so sane_init is tried again only once the count is back at 0.
  ++g_count;
  ok_ = g_started;
}

Session::~Session() {
  const SaneCall call;
  std::lock_guard lock(guard());
  if (--g_count == 0 && g_started) {
    sane_exit();
    g_started = false;
  }
}

int Session::openCount() {
  std::lock_guard lock(guard());
  return g_count;
}

QString Session::versionText() {
  // Made before the lock below and destroyed after it: its constructor and destructor take
  // guard(), which is not recursive.
  Session session;
  if (!session.ok()) return {};
  std::lock_guard lock(guard());
  return QStringLiteral("%1.%2.%3")
      .arg(SANE_VERSION_MAJOR(g_version))
      .arg(SANE_VERSION_MINOR(g_version))
      .arg(SANE_VERSION_BUILD(g_version));
}

}  // namespace scanner
