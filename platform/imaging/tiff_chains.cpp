#include "platform/imaging/tiff_chains.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace imaging {

namespace {

// A few files: the one an import reads page by page, and those its workers
// load ahead meanwhile.
constexpr size_t kKeptChains = 4;

struct Kept {
  ByteSource::Identity identity;
  std::shared_ptr<const TiffChain> chain;
};

std::mutex keptLock;
std::vector<Kept> kept;  // the one used last at the back
std::atomic<std::int64_t> walks{0};

}  // namespace

std::shared_ptr<const TiffChain> tiffChainOf(const ByteSource& source) {
  ByteSource::Identity identity;
  const bool known = source.identity(identity);
  if (known) {
    const std::lock_guard<std::mutex> lock(keptLock);
    const auto it = std::find_if(kept.begin(), kept.end(),
                                 [&](const Kept& k) { return k.identity == identity; });
    if (it != kept.end()) {
      std::rotate(it, it + 1, kept.end());
      return kept.back().chain;
    }
  }
  auto chain = std::make_shared<TiffChain>();
  ++walks;
  if (!readTiffChain(source, *chain)) return nullptr;
  // A single page costs nothing to walk again.
  if (known && chain->directories.size() > 1) {
    const std::lock_guard<std::mutex> lock(keptLock);
    if (kept.size() == kKeptChains) kept.erase(kept.begin());
    kept.push_back({identity, chain});
  }
  return chain;
}

std::int64_t tiffChainWalks() { return walks; }

}  // namespace imaging
