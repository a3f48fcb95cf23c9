/*
 * Keeps the one Host that every caller shares.
 */
#include "commandserver/ecf_host.h"

namespace ECF {

Host& CurrentHost() {
  static Host host;
  return host;
}

// Assigned in place, so references already taken see the new hooks.
void SetHost(Host host) { CurrentHost() = std::move(host); }

}  // namespace ECF
