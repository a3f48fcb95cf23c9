#pragma once
// The picture a control shows of its image at a given size. Reduced
// black-and-white pages are scaled to grey, so text stays legible in a
// fitted view instead of breaking up.

#include <QImage>
#include <QSize>

#include "platform/imaging/image_buffer.h"

namespace imaging {

// The image scaled to exactly size (smaller than the image in at least one
// direction); null on failure.
QImage reducedPicture(const ImageBuffer& image, QSize size);

}  // namespace imaging
