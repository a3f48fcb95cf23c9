/*
 * Scales an image to an exact size for display, taking 1-bit pages through grey and other depths
 * straight to the target size.
 */
#include "platform/imaging/display_image.h"

#include <algorithm>

#include "platform/imaging/leptonica_pix.h"

namespace imaging {

QImage reducedPicture(const ImageBuffer& image, QSize size) {
  quietLeptonica();
  PixRead read(image);
  // A page decoded reduced for a fitted view is scaled from that picture.
  PIX* src = read.forShowing(size);
  if (src == nullptr || size.isEmpty()) return {};
  PixPtr scaled;
  if (pixGetDepth(src) == 1) {
    // The smaller ratio serves both directions: a 1700 x 2200 page shown at 850 x 1000 uses
    // 0.4545. The factor is kept at one sixteenth or more.
    const float factor = std::min(float(size.width()) / float(pixGetWidth(src)),
                                  float(size.height()) / float(pixGetHeight(src)));
    scaled.reset(factor < 1.0f ? pixScaleToGray(src, std::max(factor, 0.0625f))
                               : pixConvertTo8(src, 0));
    // One shared factor, rounding or that lower bound can miss the requested size, so a second
    // scaling makes it exact.
    if (scaled && (pixGetWidth(scaled.get()) != size.width() ||
                   pixGetHeight(scaled.get()) != size.height())) {
      scaled.reset(pixScaleToSize(scaled.get(), size.width(), size.height()));
    }
  } else {
    scaled.reset(pixScaleToSize(src, size.width(), size.height()));
  }
  const ImageBuffer picture = PixAccess::wrap(std::move(scaled));
  read.release();
  return picture.toQImage();
}

}  // namespace imaging
