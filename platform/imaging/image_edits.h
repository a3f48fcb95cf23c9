#pragma once
// The edits of a held image. Each answers 0 or an error number of
// imaging_errors.h and changes the image only on success. A region is a
// rectangle in image pixels, clipped to the image; invert, despeckle and
// sharpen change only the region when one is given.

#include <QRect>
#include <QRectF>
#include <QRgb>
#include <optional>

#include "platform/imaging/image_buffer.h"

namespace imaging {

using Region = std::optional<QRect>;

// The operation code of combine that copies the source rectangle over the
// destination rectangle.
inline constexpr int kCombineCopy = 2000;

// Quarter turns only: degrees must be a multiple of 90 (positive turns
// clockwise). The resolution follows the turn.
int rotateImage(ImageBuffer& image, int degrees);

// Black becomes white; a palette is inverted in place.
int invertImage(ImageBuffer& image, const Region& region);

// Despeckle for document pages. Black-and-white: every group of touching
// black pixels that fits in an s x s square is removed, s being 1 pixel per
// 100 dpi (3 at 300 dpi, between 1 and 4; 300 dpi assumed when unknown), so
// dust and scanner noise go while full stops and i-dots stay; a group is
// judged by its whole size even when the region cuts through it. Grey and
// colour: a 3 x 3 median. Palette and 4-bit images become 8-bit grey or
// 24-bit colour first.
int despeckleImage(ImageBuffer& image, const Region& region);

// Unsharp masking; amount 0 to 1000, where 1000 adds the full difference to
// the blurred image (500: half). Black-and-white images stay as they are.
// Palette and 4-bit images become 8-bit grey or 24-bit colour first.
int sharpenImage(ImageBuffer& image, int amount, const Region& region);

// Cuts the image to the rectangle (clipped to the image).
int trimImage(ImageBuffer& image, const QRect& rect);

// Scales to exactly width x height. Flags 0: pixel sampling (keeps hard
// edges); any other value: smooth scaling. 1-bit images stay 1 bit. The
// resolution is scaled with the image, so the page keeps its printed size.
int resizeImage(ImageBuffer& image, int width, int height, int flags);

// Reduces the colour depth: bits 1 gives black and white (threshold at mid
// grey), bits 8 gives 8-bit grey; flags must be 0.
int reduceColours(ImageBuffer& image, int bits, int flags);

// A new white image of the depth given (1, 4, 8 or 24; 32 is taken as 24),
// resolution unknown.
int createImage(ImageBuffer& image, int width, int height, int bits);

// Fills the whole image with the colour, or its nearest grey, black or
// palette entry.
int fillImage(ImageBuffer& image, QRgb colour);

// Copies the source rectangle of source over the destination rectangle of
// dest (operation kCombineCopy), scaling when the sizes differ and
// converting to dest's depth. Rectangles are rounded to whole pixels.
int combineImages(ImageBuffer& dest, const QRectF& destRect, const ImageBuffer& source,
                  const QRectF& sourceRect, int operation);

}  // namespace imaging
