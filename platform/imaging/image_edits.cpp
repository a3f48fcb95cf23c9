#include "platform/imaging/image_edits.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/leptonica_pix.h"

namespace imaging {

namespace {

struct BoxDeleter {
  void operator()(BOX* box) const { boxDestroy(&box); }
};
using BoxPtr = std::unique_ptr<BOX, BoxDeleter>;

BoxPtr boxOf(const QRect& r) { return BoxPtr(boxCreate(r.x(), r.y(), r.width(), r.height())); }

QRect boundsOf(PIX* pix) { return QRect(0, 0, pixGetWidth(pix), pixGetHeight(pix)); }

int replaceWith(ImageBuffer& image, PixPtr result, PIX* original) {
  if (!result) return kImgErrNoMemory;
  if (pixGetDepth(result.get()) == 32) pixSetSpp(result.get(), 3);
  pixCopyResolution(result.get(), original);
  image = PixAccess::wrap(std::move(result));
  return kImgOk;
}

// Palette and 4-bit images as 8-bit grey or 32-bit colour, for the filters.
PixPtr filterable(PIX* pix) {
  if (pixGetColormap(pix)) {
    PixPtr out(pixRemoveColormap(pix, REMOVE_CMAP_BASED_ON_SRC));
    if (out && pixGetDepth(out.get()) < 8) out.reset(pixConvertTo8(out.get(), 0));
    return out;
  }
  if (pixGetDepth(pix) == 4) return PixPtr(pixConvert4To8(pix, 0));
  return PixPtr(pixClone(pix));
}

using PixOp = std::function<PixPtr(PIX*)>;

// Runs op on the region, with `margin` pixels of surroundings as context
// (negative: the whole image), and pastes back only the region.
int applyInRegion(ImageBuffer& image, const Region& region, int margin, const PixOp& op,
                  bool needsFilterable) {
  PIX* src = PixAccess::pix(image);
  if (src == nullptr) return kImgErrNoBitmap;
  PixPtr base = needsFilterable ? filterable(src) : PixPtr(pixClone(src));
  if (!base) return kImgErrNoMemory;
  const QRect whole = boundsOf(base.get());
  if (!region) return replaceWith(image, op(base.get()), src);

  const QRect clip = region->normalized() & whole;
  if (clip.isEmpty()) return kImgErrInvRange;
  const QRect context =
      margin < 0 ? whole : clip.adjusted(-margin, -margin, margin, margin) & whole;
  BoxPtr box = boxOf(context);
  PixPtr sub(context == whole ? pixClone(base.get())
                              : pixClipRectangle(base.get(), box.get(), nullptr));
  if (!sub) return kImgErrNoMemory;
  PixPtr done = op(sub.get());
  if (!done || pixGetDepth(done.get()) != pixGetDepth(base.get())) return kImgErrNoMemory;
  PixPtr out(pixCopy(nullptr, base.get()));
  if (!out) return kImgErrNoMemory;
  pixRasterop(out.get(), clip.x(), clip.y(), clip.width(), clip.height(), PIX_SRC, done.get(),
              clip.x() - context.x(), clip.y() - context.y());
  return replaceWith(image, std::move(out), src);
}

int speckSize(PIX* pix) {
  const int res = pixGetYRes(pix) > 0 ? pixGetYRes(pix) : 300;
  return std::clamp(int(std::lround(res / 100.0)), 1, 4);
}

PixPtr toDepthOf(PIX* pix, PIX* like) {
  const int depth = pixGetDepth(like);
  if (pixGetDepth(pix) == depth && !pixGetColormap(pix)) return PixPtr(pixClone(pix));
  switch (depth) {
    case 1:
      return PixPtr(pixConvertTo1(pix, 128));
    case 4: {
      PixPtr grey(pixConvertTo8(pix, 0));
      return PixPtr(grey ? pixConvert8To4(grey.get()) : nullptr);
    }
    case 8:
      return PixPtr(pixConvertTo8(pix, 0));
    default:
      return PixPtr(pixConvertTo32(pix));
  }
}

QRect roundedRect(const QRectF& r) {
  return QRect(int(std::lround(r.x())), int(std::lround(r.y())), int(std::lround(r.width())),
               int(std::lround(r.height())));
}

}  // namespace

int rotateImage(ImageBuffer& image, int degrees) {
  quietLeptonica();
  PIX* src = PixAccess::pix(image);
  if (src == nullptr) return kImgErrNoBitmap;
  if (degrees % 90 != 0) return kImgErrInvParameter;
  const int quads = ((degrees / 90) % 4 + 4) % 4;
  if (quads == 0) return kImgOk;
  PixPtr out(pixRotateOrth(src, quads));
  if (!out) return kImgErrNoMemory;
  const int xres = pixGetXRes(src);
  const int yres = pixGetYRes(src);
  image = PixAccess::wrap(std::move(out));
  if (quads % 2 == 1) {
    image.setResolution(yres, xres);
  } else {
    image.setResolution(xres, yres);
  }
  return kImgOk;
}

int invertImage(ImageBuffer& image, const Region& region) {
  quietLeptonica();
  PIX* src = PixAccess::pix(image);
  if (src == nullptr) return kImgErrNoBitmap;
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
  PIX* src = PixAccess::pix(image);
  if (src == nullptr) return kImgErrNoBitmap;
  if (pixGetDepth(src) == 1) {
    const int keep = speckSize(src) + 1;
    return applyInRegion(
        image, region, -1,
        [keep](PIX* p) {
          l_int32 changed = 0;
          return PixPtr(
              pixSelectBySize(p, keep, keep, 8, L_SELECT_IF_EITHER, L_SELECT_IF_GTE, &changed));
        },
        false);
  }
  return applyInRegion(
      image, region, 1, [](PIX* p) { return PixPtr(pixMedianFilter(p, 3, 3)); }, true);
}

int sharpenImage(ImageBuffer& image, int amount, const Region& region) {
  quietLeptonica();
  PIX* src = PixAccess::pix(image);
  if (src == nullptr) return kImgErrNoBitmap;
  if (amount < 0 || amount > 1000) return kImgErrInvParameter;
  if (amount == 0 || pixGetDepth(src) == 1) return kImgOk;
  const int res = pixGetXRes(src) > 0 ? pixGetXRes(src) : 300;
  const int halfwidth = res >= 200 ? 2 : 1;
  const float fract = float(amount) / 1000.0f;
  return applyInRegion(
      image, region, halfwidth + 1,
      [halfwidth, fract](PIX* p) { return PixPtr(pixUnsharpMasking(p, halfwidth, fract)); }, true);
}

int trimImage(ImageBuffer& image, const QRect& rect) {
  quietLeptonica();
  PIX* src = PixAccess::pix(image);
  if (src == nullptr) return kImgErrNoBitmap;
  const QRect clip = rect.normalized() & boundsOf(src);
  if (clip.isEmpty()) return kImgErrInvRange;
  if (clip == boundsOf(src)) return kImgOk;
  BoxPtr box = boxOf(clip);
  return replaceWith(image, PixPtr(pixClipRectangle(src, box.get(), nullptr)), src);
}

int resizeImage(ImageBuffer& image, int width, int height, int flags) {
  quietLeptonica();
  PIX* src = PixAccess::pix(image);
  if (src == nullptr) return kImgErrNoBitmap;
  if (width <= 0 || height <= 0) return kImgErrInvParameter;
  if (!dimensionsAllowed(width, height)) return kImgErrInvalidImageDims;
  const int w = pixGetWidth(src);
  const int h = pixGetHeight(src);
  if (width == w && height == h) return kImgOk;
  PixPtr out(flags == 0 || pixGetDepth(src) == 1 ? pixScaleBySamplingToSize(src, width, height)
                                                 : pixScaleToSize(src, width, height));
  if (!out) return kImgErrNoMemory;
  const int xres = int(std::lround(double(pixGetXRes(src)) * width / w));
  const int yres = int(std::lround(double(pixGetYRes(src)) * height / h));
  image = PixAccess::wrap(std::move(out));
  if (pixGetDepth(PixAccess::pix(image)) == 32) pixSetSpp(PixAccess::pix(image), 3);
  image.setResolution(xres, yres);
  return kImgOk;
}

int reduceColours(ImageBuffer& image, int bits, int flags) {
  quietLeptonica();
  PIX* src = PixAccess::pix(image);
  if (src == nullptr) return kImgErrNoBitmap;
  if (flags != 0) return kImgErrInvParameter;
  if (bits == 1) {
    if (pixGetDepth(src) == 1) return kImgOk;
    return replaceWith(image, PixPtr(pixConvertTo1(src, 128)), src);
  }
  if (bits == 8) {
    if (pixGetDepth(src) == 8 && !pixGetColormap(src)) return kImgOk;
    return replaceWith(image, PixPtr(pixConvertTo8(src, 0)), src);
  }
  return kImgErrBitsPerPixel;
}

int createImage(ImageBuffer& image, int width, int height, int bits) {
  quietLeptonica();
  if (bits == 32) bits = 24;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return kImgErrBitsPerPixel;
  if (width <= 0 || height <= 0) return kImgErrInvParameter;
  if (!dimensionsAllowed(width, height)) return kImgErrInvalidImageDims;
  PixPtr pix(pixCreate(width, height, bits == 24 ? 32 : bits));
  if (!pix) return kImgErrNoMemory;
  if (bits == 24) pixSetSpp(pix.get(), 3);
  if (bits != 1) pixSetAll(pix.get());  // white; 0 is white at 1 bit
  image = PixAccess::wrap(std::move(pix));
  return kImgOk;
}

int fillImage(ImageBuffer& image, QRgb colour) {
  quietLeptonica();
  PIX* src = PixAccess::pix(image);
  if (src == nullptr) return kImgErrNoBitmap;
  PixPtr out(pixCopy(nullptr, src));
  if (!out) return kImgErrNoMemory;
  const int grey = qGray(colour);
  l_uint32 value = 0;
  if (PIXCMAP* cmap = pixGetColormap(out.get())) {
    l_int32 index = 0;
    pixcmapGetNearestIndex(cmap, qRed(colour), qGreen(colour), qBlue(colour), &index);
    value = l_uint32(index);
  } else {
    switch (pixGetDepth(out.get())) {
      case 1:
        value = grey < 128 ? 1 : 0;
        break;
      case 4:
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
  PIX* dst = PixAccess::pix(dest);
  PIX* src = PixAccess::pix(source);
  if (dst == nullptr || src == nullptr) return kImgErrNoBitmap;
  QRect from = roundedRect(sourceRect);
  QRect to = roundedRect(destRect);
  if (from.width() <= 0 || from.height() <= 0 || to.width() <= 0 || to.height() <= 0) {
    return kImgErrInvRange;
  }
  const QRect fromClip = from & boundsOf(src);
  if (fromClip.isEmpty()) return kImgErrInvRange;
  if (from.size() == to.size()) {
    // One to one: cutting the source cuts the destination alike.
    to = QRect(to.topLeft() + (fromClip.topLeft() - from.topLeft()), fromClip.size());
  }
  from = fromClip;

  BoxPtr box = boxOf(from);
  PixPtr part(pixClipRectangle(src, box.get(), nullptr));
  if (!part) return kImgErrNoMemory;
  if (pixGetWidth(part.get()) != to.width() || pixGetHeight(part.get()) != to.height()) {
    part.reset(pixScaleToSize(part.get(), to.width(), to.height()));
    if (!part) return kImgErrNoMemory;
  }
  // A palette destination turns grey or colour, so any source fits in.
  PixPtr base = pixGetColormap(dst) ? filterable(dst) : PixPtr(pixCopy(nullptr, dst));
  if (!base) return kImgErrNoMemory;
  PixPtr matched = toDepthOf(part.get(), base.get());
  if (!matched) return kImgErrNoMemory;
  pixRasterop(base.get(), to.x(), to.y(), to.width(), to.height(), PIX_SRC, matched.get(), 0, 0);
  return replaceWith(dest, std::move(base), dst);
}

}  // namespace imaging
