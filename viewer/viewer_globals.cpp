/*
 * Holds the page-cache setting and derives it from one number: -5 turns the cache off with size 0.
 */
#include "viewer/viewer_globals.h"

#include <algorithm>
#include <limits>

std::int32_t g_nCacheSize = 20;
bool g_bCacheEnabled = true;

namespace viewer {

void SetCacheSetting(std::int64_t cacheSize) {
  g_bCacheEnabled = cacheSize > 0;
  g_nCacheSize = std::int32_t(
      std::clamp<std::int64_t>(cacheSize, 0, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace viewer
