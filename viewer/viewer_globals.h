#pragma once
// The page-cache setting of the multipage view, program-wide: the main
// window's load sets it from the registry value CacheSize, the settings
// dialog changes it while the user edits, and the strip reads it at every
// decision. User-interface thread only.

#include <cstdint>

// Pages kept loaded behind the current page.
extern std::int32_t g_nCacheSize;
// The cache is on (CacheSize above 0).
extern bool g_bCacheEnabled;

namespace viewer {
// Sets both from a CacheSize value: the cache is on above 0.
void SetCacheSetting(std::int64_t cacheSize);
}  // namespace viewer
