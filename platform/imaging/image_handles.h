#pragma once
// The live images of this process by handle. A control that holds an image
// publishes it under a handle of its own; another control given that handle
// takes a copy of the image. Handles are unique on the machine while the
// process lives (process id in the high half, a counter in the low half) and
// never reused within the process. Thread-safe.

#include <cstdint>
#include <optional>

#include "platform/imaging/image_buffer.h"

namespace imaging {

using ImageHandle = std::int64_t;  // 0: no image

class ImageHandles {
 public:
  // A new handle for the image.
  static ImageHandle publish(const ImageBuffer& image);
  // The image under an existing handle changed (an edit); no-op for 0.
  static void update(ImageHandle handle, const ImageBuffer& image);
  // The handle's image is gone; no-op for 0 or an unknown handle.
  static void withdraw(ImageHandle handle);
  // The image under the handle (a copy sharing its pixels), if it lives.
  static std::optional<ImageBuffer> find(ImageHandle handle);
};

}  // namespace imaging
