/*
 * Edits raster images through Leptonica: turning, inverting, cleaning, sharpening, cropping,
 * scaling, changing depth, filling and pasting. An edit of an existing image reads its pixels
 * under a PixRead, builds the result in a separate pix and hands that to replaceWith, which swaps
 * it in as the last step. An error return therefore leaves the caller's image as it was. Edits
 * that accept a region go through applyInRegion, which gives the filter some surroundings but
 * pastes back only the region. Requests that would change nothing mostly return kImgOk early,
 * without a swap.
 */
#include "platform/imaging/image_edits.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/leptonica_pix.h"
#include "platform/imaging/pix_depth.h"
#include "platform/imaging/rounded_rect.h"

namespace imaging {

namespace {

struct BoxDeleter {
  // boxDestroy nulls the pointer whose address it gets; here that is only the parameter, which is
  // enough because unique_ptr drops its own copy.
  void operator()(BOX* box) const { boxDestroy(&box); }
};
using BoxPtr = std::unique_ptr<BOX, BoxDeleter>;

BoxPtr boxOf(const QRect& r) { return BoxPtr(boxCreate(r.x(), r.y(), r.width(), r.height())); }

QRect boundsOf(PIX* pix) { return QRect(0, 0, pixGetWidth(pix), pixGetHeight(pix)); }

// Puts result in the image's place, with the original's resolution unless
// xres and yres say otherwise. Call it under the original's PixRead.
int replaceWith(ImageBuffer& image, PixPtr result, PIX* original, int xres = -1, int yres = -1) {
  // Callers may pass an operation's result unchecked: a null one ends here as an out-of-memory
  // error.
  if (!result) return kImgErrNoMemory;
  ImageBuffer replaced = PixAccess::wrap(std::move(result));
  if (replaced.isNull()) return kImgErrNoMemory;
  // The wrapped pixels are this buffer's alone, so setting them copies nothing.
  PIX* out = PixAccess::writablePix(replaced);
  // Only xres is tested, so a caller that overrides the resolution must pass both values.
  if (xres < 0) {
    pixCopyResolution(out, original);
  } else {
    pixSetResolution(out, xres, yres);
  }
  // The assignment comes last, after every step that can fail and after the resolution has been
  // read from original.
  image = std::move(replaced);
  return kImgOk;
}

using PixOp = std::function<PixPtr(PIX*)>;

// Runs op on the region, with `margin` pixels of surroundings as context
// (negative: the whole image), and pastes back only the region.
int applyInRegion(ImageBuffer& image, const Region& region, int margin, const PixOp& op,
                  bool needsFilterable) {
  const PixRead read(image);
  PIX* src = read.get();
  if (src == nullptr) return kImgErrNoBitmap;
  // The clone only adds a reference, so base may share its pixels with the image. An op must
  // return a new pix and not write into its argument.
  PixPtr base = needsFilterable ? toGreyOrColour(src, true) : PixPtr(pixClone(src));
  if (!base) return kImgErrNoMemory;
  const QRect whole = boundsOf(base.get());
  if (!region) return replaceWith(image, op(base.get()), src);

  // A region drawn backwards is turned the right way round, then cut to the image; one wholly
  // outside is a range error.
  const QRect clip = region->normalized() & whole;
  if (clip.isEmpty()) return kImgErrInvRange;
  // With margin 1, a 20x20 region at (10,10) gets a 22x22 context at (9,9). At the image edge the
  // context is cut short, so the filter sees less there.
  const QRect context =
      margin < 0 ? whole : clip.adjusted(-margin, -margin, margin, margin) & whole;
  BoxPtr box = boxOf(context);
  PixPtr sub(context == whole ? pixClone(base.get())
                              : pixClipRectangle(base.get(), box.get(), nullptr));
  if (!sub) return kImgErrNoMemory;
  PixPtr done = op(sub.get());
  // pixRasterop needs equal depths on both sides, so an op that changes the depth cannot be pasted
  // back and is refused.
  if (!done || pixGetDepth(done.get()) != pixGetDepth(base.get())) return kImgErrNoMemory;
  PixPtr out(pixCopy(nullptr, base.get()));
  if (!out) return kImgErrNoMemory;
  // The source offset skips the margin: for a region at x 10 with its context at x 9, copying
  // starts at column 1 of the result.
  pixRasterop(out.get(), clip.x(), clip.y(), clip.width(), clip.height(), PIX_SRC, done.get(),
              clip.x() - context.x(), clip.y() - context.y());
  return replaceWith(image, std::move(out), src);
}

// Largest speck side in pixels, about a hundredth of an inch: 3 at 300 dpi, 1 at 72, and held at 4
// for 600. An unset resolution counts as 300.
int speckSize(PIX* pix) {
  const int res = pixGetYRes(pix) > 0 ? pixGetYRes(pix) : 300;
  return std::clamp(int(std::lround(res / 100.0)), 1, 4);
}

}  // namespace

int rotateImage(ImageBuffer& image, int degrees) {
  quietLeptonica();
  const PixRead read(image);
  PIX* src = read.get();
  if (src == nullptr) return kImgErrNoBitmap;
  if (degrees % 90 != 0) return kImgErrInvParameter;
  // Brings any multiple of 90 into 0 to 3 clockwise quarter turns. The added 4 handles negative
  // remainders: -90 gives -1, then 3; 450 gives 5, then 1.
  const int quads = ((degrees / 90) % 4 + 4) % 4;
  if (quads == 0) return kImgOk;
  PixPtr out(pixRotateOrth(src, quads));
  if (!out) return kImgErrNoMemory;
  const int xres = pixGetXRes(src);
  const int yres = pixGetYRes(src);
  // A quarter turn swaps the axes, so the horizontal and vertical resolutions swap too.
  return quads % 2 == 1 ? replaceWith(image, std::move(out), src, yres, xres)
                        : replaceWith(image, std::move(out), src, xres, yres);
}

int invertImage(ImageBuffer& image, const Region& region) {
  quietLeptonica();
  const PixRead read(image);
  PIX* src = read.get();
  if (src == nullptr) return kImgErrNoBitmap;
  // For a whole palette image it is enough to invert the colours in the copy's palette; the pixel
  // indices and the depth stay. A region can't do this, since pixels outside it share the palette,
  // so it is converted first.
  if (!region && pixGetColormap(src)) {
    PixPtr out(pixCopy(nullptr, src));
    if (!out) return kImgErrNoMemory;
    PIXCMAP* cmap = pixGetColormap(out.get());
    for (int i = 0; i < pixcmapGetCount(cmap); ++i) {
      l_int32 r = 0, g = 0, b = 0;
      pixcmapGetColor(cmap, i, &r, &g, &b);
      pixcmapResetColor(cmap, i, 255 - r, 255 - g, 255 - b);
    }
    return replaceWith(image, std::move(out), src);
  }
  return applyInRegion(
      image, region, 0, [](PIX* p) { return PixPtr(pixInvert(nullptr, p)); },
      pixGetColormap(src) != nullptr);
}

int despeckleImage(ImageBuffer& image, const Region& region) {
  quietLeptonica();
  const PixRead read(image);
  PIX* src = read.get();
  if (src == nullptr) return kImgErrNoBitmap;
  if (pixGetDepth(src) == 1) {
    const int keep = speckSize(src) + 1;
    // The whole image is the context, because a large shape cut off at the region's edge would
    // look like a speck and be removed.
    return applyInRegion(
        image, region, -1,
        [keep](PIX* p) {
          l_int32 changed = 0;
          return PixPtr(
              pixSelectBySize(p, keep, keep, 8, L_SELECT_IF_EITHER, L_SELECT_IF_GTE, &changed));
        },
        false);
  }
  // A 3x3 median looks one pixel to each side, hence the margin of 1.
  return applyInRegion(
      image, region, 1, [](PIX* p) { return PixPtr(pixMedianFilter(p, 3, 3)); }, true);
}

int sharpenImage(ImageBuffer& image, int amount, const Region& region) {
  quietLeptonica();
  const PixRead read(image);
  PIX* src = read.get();
  if (src == nullptr) return kImgErrNoBitmap;
  if (amount < 0 || amount > 1000) return kImgErrInvParameter;
  // Black and white images have no shades to sharpen, so they count as done.
  if (amount == 0 || pixGetDepth(src) == 1) return kImgOk;
  const int res = pixGetXRes(src) > 0 ? pixGetXRes(src) : 300;
  const int halfwidth = res >= 200 ? 2 : 1;
  // Amount is in thousandths: 500 becomes a fraction of 0.5.
  const float fract = float(amount) / 1000.0f;
  return applyInRegion(
      image, region, halfwidth + 1,
      [halfwidth, fract](PIX* p) { return PixPtr(pixUnsharpMasking(p, halfwidth, fract)); }, true);
}

int trimImage(ImageBuffer& image, const QRect& rect) {
  quietLeptonica();
  const PixRead read(image);
  PIX* src = read.get();
  if (src == nullptr) return kImgErrNoBitmap;
  const QRect clip = rect.normalized() & boundsOf(src);
  if (clip.isEmpty()) return kImgErrInvRange;
  if (clip == boundsOf(src)) return kImgOk;
  BoxPtr box = boxOf(clip);
  return replaceWith(image, PixPtr(pixClipRectangle(src, box.get(), nullptr)), src);
}

int resizeImage(ImageBuffer& image, int width, int height, int flags) {
  quietLeptonica();
  const PixRead read(image);
  PIX* src = read.get();
  if (src == nullptr) return kImgErrNoBitmap;
  if (width <= 0 || height <= 0) return kImgErrInvParameter;
  if (!dimensionsAllowed(width, height)) return kImgErrInvalidImageDims;
  const int w = pixGetWidth(src);
  const int h = pixGetHeight(src);
  if (width == w && height == h) return kImgOk;
  // Sampling picks existing pixels and so adds no new shades; 1-bit images take this path whatever
  // the flags.
  PixPtr out(flags == 0 || pixGetDepth(src) == 1 ? pixScaleBySamplingToSize(src, width, height)
                                                 : pixScaleToSize(src, width, height));
  if (!out) return kImgErrNoMemory;
  // Resolution scales with the pixels, so the printed size stays the same: 1000 pixels at 300 dpi
  // resized to 500 become 150 dpi.
  const int xres = int(std::lround(double(pixGetXRes(src)) * width / w));
  const int yres = int(std::lround(double(pixGetYRes(src)) * height / h));
  return replaceWith(image, std::move(out), src, xres, yres);
}

int reduceColours(ImageBuffer& image, int bits, int flags) {
  quietLeptonica();
  const PixRead read(image);
  PIX* src = read.get();
  if (src == nullptr) return kImgErrNoBitmap;
  if (flags != 0) return kImgErrInvParameter;
  if (bits == 1) {
    if (pixGetDepth(src) == 1) return kImgOk;
    return replaceWith(image, toDepth(src, 1), src);
  }
  if (bits == 8) {
    // An 8-bit palette image still needs converting, since its values are indices and not grey
    // levels.
    if (pixGetDepth(src) == 8 && !pixGetColormap(src)) return kImgOk;
    return replaceWith(image, toDepth(src, 8), src);
  }
  return kImgErrBitsPerPixel;
}

int createImage(ImageBuffer& image, int width, int height, int bits) {
  quietLeptonica();
  if (bits == 32) bits = 24;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return kImgErrBitsPerPixel;
  if (width <= 0 || height <= 0) return kImgErrInvParameter;
  if (!dimensionsAllowed(width, height)) return kImgErrInvalidImageDims;
  // Leptonica keeps 24-bit colour in 32-bit pixels; the three samples per pixel set below mark it
  // as having no alpha.
  PixPtr pix(pixCreate(width, height, bits == 24 ? 32 : bits));
  if (!pix) return kImgErrNoMemory;
  if (bits == 24) pixSetSpp(pix.get(), 3);
  if (bits != 1) pixSetAll(pix.get());  // white; 0 is white at 1 bit
  image = PixAccess::wrap(std::move(pix));
  return kImgOk;
}

int fillImage(ImageBuffer& image, QRgb colour) {
  quietLeptonica();
  const PixRead read(image);
  PIX* src = read.get();
  if (src == nullptr) return kImgErrNoBitmap;
  PixPtr out(pixCopy(nullptr, src));
  if (!out) return kImgErrNoMemory;
  const int grey = qGray(colour);
  l_uint32 value = 0;
  // The palette is kept as it is, so the fill takes the nearest colour it already holds, which may
  // differ from the one asked for.
  if (PIXCMAP* cmap = pixGetColormap(out.get())) {
    l_int32 index = 0;
    pixcmapGetNearestIndex(cmap, qRed(colour), qGreen(colour), qBlue(colour), &index);
    value = l_uint32(index);
  } else {
    switch (pixGetDepth(out.get())) {
      case 1:
        // At 1 bit, 1 is black: grey 127 fills black, 128 white.
        value = grey < 128 ? 1 : 0;
        break;
      case 4:
        // Keeps the top four bits, so 0 to 255 becomes 0 to 15: grey 200 gives 12.
        value = l_uint32(grey >> 4);
        break;
      case 8:
        value = l_uint32(grey);
        break;
      default:
        composeRGBPixel(qRed(colour), qGreen(colour), qBlue(colour), &value);
        break;
    }
  }
  pixSetAllArbitrary(out.get(), value);
  return replaceWith(image, std::move(out), src);
}

int combineImages(ImageBuffer& dest, const QRectF& destRect, const ImageBuffer& source,
                  const QRectF& sourceRect, int operation) {
  quietLeptonica();
  if (operation != kCombineCopy) return kImgErrNotSupported;
  if (dest.isNull() || source.isNull()) return kImgErrNoBitmap;
  QRect from = roundedRect(sourceRect);
  QRect to = roundedRect(destRect);
  if (from.width() <= 0 || from.height() <= 0 || to.width() <= 0 || to.height() <= 0) {
    return kImgErrInvRange;
  }
  const QRect fromClip = from & QRect(0, 0, source.width(), source.height());
  if (fromClip.isEmpty()) return kImgErrInvRange;
  // For example, a 100 wide source rectangle at x -10 on a 60 wide image is cut to 0 to 59; a
  // target at x 50 then moves to 60 and becomes 60 wide.
  if (from.size() == to.size()) {
    // One to one: cutting the source cuts the destination alike.
    to = QRect(to.topLeft() + (fromClip.topLeft() - from.topLeft()), fromClip.size());
  }
  from = fromClip;

  // The source part is copied out and its lock let go before the
  // destination is read: one lock at a time cannot deadlock.
  PixPtr part;
  {
    const PixRead read(source);
    BoxPtr box = boxOf(from);
    part.reset(pixClipRectangle(read.get(), box.get(), nullptr));
    // A count above 1 means the part shares its pixels with the source, so it is copied while the
    // source's lock is still held.
    if (part && pixGetRefcount(part.get()) > 1) part.reset(pixCopy(nullptr, part.get()));
  }
  if (!part) return kImgErrNoMemory;
  if (pixGetWidth(part.get()) != to.width() || pixGetHeight(part.get()) != to.height()) {
    part.reset(pixScaleToSize(part.get(), to.width(), to.height()));
    if (!part) return kImgErrNoMemory;
  }
  const PixRead read(dest);
  PIX* dst = read.get();
  // A palette destination turns grey or colour, so any source fits in.
  PixPtr base = pixGetColormap(dst) ? toGreyOrColour(dst, true) : PixPtr(pixCopy(nullptr, dst));
  // The paste below writes into base, so a base still shared with the destination is copied first.
  if (base && pixGetRefcount(base.get()) > 1) base.reset(pixCopy(nullptr, base.get()));
  if (!base) return kImgErrNoMemory;
  const int depth = pixGetDepth(base.get());
  // The part must have base's depth for pixRasterop; 32-bit pixels are asked for as 24-bit colour.
  PixPtr matched = toDepth(part.get(), depth == 32 ? 24 : depth);
  if (!matched) return kImgErrNoMemory;
  // pixRasterop clips to base, so a target that hangs over the edge is pasted only where it
  // overlaps.
  pixRasterop(base.get(), to.x(), to.y(), to.width(), to.height(), PIX_SRC, matched.get(), 0, 0);
  return replaceWith(dest, std::move(base), dst);
}

}  // namespace imaging
