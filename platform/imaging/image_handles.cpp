/*
 * Keeps a process-wide map from handle to image value behind one mutex: publish stores the image
 * under a fresh handle, update swaps the stored value, withdraw erases it, and find returns a
 * copy, so no reference into the map outlives the lock.
 */
#include "platform/imaging/image_handles.h"

#include <unistd.h>

#include <mutex>
#include <unordered_map>

namespace imaging {

namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_map<ImageHandle, ImageBuffer> images;
  std::uint32_t counter = 0;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

ImageHandle ImageHandles::publish(const ImageBuffer& image) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  ++r.counter;
  if (r.counter == 0) ++r.counter;  // wrapped: 0 stays "no image"
  // The cast widens the process id before the shift, which a 32-bit value could not take. Process
  // 5 with counter 7 gives 0x0000000500000007.
  const ImageHandle handle = (ImageHandle(::getpid()) << 32) | ImageHandle(r.counter);
  r.images[handle] = image;
  return handle;
}

void ImageHandles::update(ImageHandle handle, const ImageBuffer& image) {
  if (handle == 0) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.images.find(handle);
  if (it != r.images.end()) it->second = image;
}

void ImageHandles::withdraw(ImageHandle handle) {
  if (handle == 0) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.images.erase(handle);
}

std::optional<ImageBuffer> ImageHandles::find(ImageHandle handle) {
  if (handle == 0) return std::nullopt;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.images.find(handle);
  if (it == r.images.end()) return std::nullopt;
  return it->second;
}

}  // namespace imaging
