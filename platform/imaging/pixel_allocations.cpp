#include "platform/imaging/pixel_allocations.h"

#include <leptonica/allheaders.h>

#include <cstdlib>
#include <mutex>

namespace imaging {

namespace {

// Decodes run on several threads at once: each counts its own failures.
thread_local std::uint64_t failedPixelAllocations = 0;

void* allocatePixels(size_t bytes) {
  void* pixels = std::malloc(bytes);
  if (pixels == nullptr && bytes != 0) ++failedPixelAllocations;
  return pixels;
}

void freePixels(void* pixels) { std::free(pixels); }

// Leptonica's own pixel allocator is malloc and free too, so pixels made
// before this ran (by the recognition library, say) are freed alike.
void installPixelAllocator() {
  static std::once_flag once;
  std::call_once(once, [] { setPixMemoryManager(allocatePixels, freePixels); });
}

// Installed while the program loads, before any thread decodes or makes a
// Pix; Leptonica reads the allocator without a lock.
struct InstallAtLoad {
  InstallAtLoad() { installPixelAllocator(); }
} installAtLoad;

}  // namespace

PixelAllocationWatch::PixelAllocationWatch() {
  installPixelAllocator();
  before_ = failedPixelAllocations;
}

void noteDecodeAllocationFailed() { ++failedPixelAllocations; }

bool PixelAllocationWatch::failed() const { return failedPixelAllocations != before_; }

}  // namespace imaging
