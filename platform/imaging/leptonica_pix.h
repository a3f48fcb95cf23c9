#pragma once
// Private to the imaging library: how an ImageBuffer holds a Leptonica Pix.
// Nothing outside platform/imaging includes this header.

#include <leptonica/allheaders.h>

#include <memory>

#include "platform/imaging/image_buffer.h"

namespace imaging {

struct PixDeleter {
  void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<PIX, PixDeleter>;

struct ImagePixels {
  explicit ImagePixels(PIX* owned) : pix(owned) {}
  ~ImagePixels() { pixDestroy(&pix); }
  ImagePixels(const ImagePixels&) = delete;
  ImagePixels& operator=(const ImagePixels&) = delete;
  PIX* pix;
};

struct PixAccess {
  // The buffer's pixels, shared and read-only; null for a null buffer.
  static PIX* pix(const ImageBuffer& image) { return image.pixels_ ? image.pixels_->pix : nullptr; }
  // Pixels the caller may change: copied first when another buffer shares
  // them. Null for a null buffer or when the copy fails.
  static PIX* writablePix(ImageBuffer& image);
  // A buffer owning pix (null gives a null buffer).
  static ImageBuffer wrap(PixPtr pix);
};

// Brings a decoded Pix to the depths the control holds (1, 4, 8 with or
// without palette, 32 without alpha): palettes without colour become grey,
// 2 and 16 bits become 8, alpha is laid on white. Null on failure.
PixPtr normalisePix(PixPtr pix);

// Switches Leptonica's own error messages off; called before every use.
void quietLeptonica();

// Frees a buffer Leptonica allocated.
struct LeptFree {
  void operator()(l_uint8* data) const { lept_free(data); }
};
using LeptBytes = std::unique_ptr<l_uint8, LeptFree>;

}  // namespace imaging
