/*
 * Converts Leptonica pictures from one depth to another. toHeldDepth takes its picture over and
 * converts it step by step until the form can stay: 1 bit without a palette, 4 bits, 8 bits grey
 * or with a coloured palette, or 32 bits. toDepth and toGreyOrColour only borrow their source and
 * answer a new picture or a clone that shares its pixels. Conversions pass through kept, which
 * owns the result and carries the resolution over; null means failure.
 */
#include "platform/imaging/pix_depth.h"

#include <algorithm>
#include <vector>

namespace imaging {

namespace {

// Takes ownership of a conversion's result, null included. A clone is the source itself, so its
// resolution needs no copying and, having a second holder, its sample count stays as it is.
PixPtr kept(PIX* result, PIX* from) {
  PixPtr out(result);
  if (out && out.get() != from) pixCopyResolution(out.get(), from);
  if (out && pixGetDepth(out.get()) == 32 && pixGetSpp(out.get()) != 3 &&
      pixGetRefcount(out.get()) == 1) {
    pixSetSpp(out.get(), 3);
  }
  return out;
}

// Lays red, green, blue and alpha on white, within the pixels themselves:
// no second full-size raster.
void flattenAlphaInPlace(PIX* pix) {
  l_uint32* data = pixGetData(pix);
  const int wpl = pixGetWpl(pix);
  const int w = pixGetWidth(pix);
  const int h = pixGetHeight(pix);
  for (int y = 0; y < h; ++y) {
    l_uint32* line = data + qsizetype(y) * wpl;
    for (int x = 0; x < w; ++x) {
      const l_uint32 word = line[x];
      const l_uint32 a = word & 0xff;
      if (a == 0xff) {
        line[x] = word & 0xffffff00u;
        continue;
      }
      // Each channel becomes (c * a + 255 * (255 - a) + 127) / 255, where the 127 rounds to the
      // nearest value: c = 0 with a = 128 gives 32512 / 255 = 127, and a = 0 gives 255.
      const l_uint32 white = 255 * (255 - a);
      auto mix = [a, white](l_uint32 c) { return (c * a + white + 127) / 255; };
      line[x] = (mix(word >> 24) << 24) | (mix((word >> 16) & 0xff) << 16) |
                (mix((word >> 8) & 0xff) << 8);
    }
  }
  pixSetSpp(pix, 3);
}

int heldDepthOf(PIXCMAP* cmap) {
  const int count = pixcmapGetCount(cmap);
  std::vector<unsigned char> rgb(size_t(3 * std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    l_int32 r = 0, g = 0, b = 0;
    pixcmapGetColor(cmap, i, &r, &g, &b);
    rgb[size_t(3 * i)] = static_cast<unsigned char>(r);
    rgb[size_t(3 * i + 1)] = static_cast<unsigned char>(g);
    rgb[size_t(3 * i + 2)] = static_cast<unsigned char>(b);
  }
  return paletteHeldDepth(rgb.data(), count);
}

}  // namespace

// One entry with unequal channels makes the whole table colour. The answer 1 needs exactly two
// entries, black and white in either order; black with grey 128 gives 8, as does an empty table.
int paletteHeldDepth(const unsigned char* rgb, int count) {
  bool colour = false, black = false, white = false;
  for (int i = 0; i < count; ++i) {
    const unsigned char r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
    if (r != g || g != b) colour = true;
    if (r == 0 && g == 0 && b == 0) black = true;
    if (r == 255 && g == 255 && b == 255) white = true;
  }
  if (colour) return 32;
  return count == 2 && black && white ? 1 : 8;
}

PixPtr toHeldDepth(PixPtr pix) {
  if (!pix) return pix;
  PIX* p = pix.get();
  const int depth = pixGetDepth(p);
  PIXCMAP* cmap = pixGetColormap(p);
  PixPtr out;
  switch (depth) {
    case 1: {
      if (!cmap) return pix;
      // Two colours of any kind (a GIF's table, say) stay what they are.
      const int held = heldDepthOf(cmap);
      out = kept(pixRemoveColormap(p, held == 1   ? REMOVE_CMAP_TO_BINARY
                                      : held == 8 ? REMOVE_CMAP_TO_GRAYSCALE
                                                  : REMOVE_CMAP_TO_FULL_COLOR),
                 p);
      break;
    }
    case 2:
      // Without a palette the four values spread evenly over 0 to 255, so 2 becomes 170.
      out = kept(cmap ? pixRemoveColormap(p, REMOVE_CMAP_BASED_ON_SRC)
                      : pixConvert2To8(p, 0, 85, 170, 255, 0),
                 p);
      break;
    case 4:
    case 8: {
      if (!cmap) return pix;
      l_int32 colour = 0;
      pixcmapHasColor(cmap, &colour);
      if (colour || depth == 4) return pix;  // a 4-bit palette stays 4 bits
      out = kept(pixRemoveColormap(p, REMOVE_CMAP_TO_GRAYSCALE), p);
      break;
    }
    case 16:
      out = kept(pixConvert16To8(p, L_MS_BYTE), p);
      break;
    case 24:
      out = kept(pixConvert24To32(p), p);
      break;
    case 32:
      if (pixGetRefcount(p) > 1) {  // never flatten pixels someone else holds
        out = kept(pixCopy(nullptr, p), p);
        if (!out) return nullptr;
        p = out.get();
      } else {
        out = std::move(pix);
      }
      if (pixGetSpp(p) == 4) {
        flattenAlphaInPlace(p);
      } else {
        pixSetSpp(p, 3);
      }
      return out;
    default:
      return nullptr;
  }
  // The result goes round again until a case returns it: 24 bits become 32, then the 32-bit case
  // settles the sample count.
  return out ? toHeldDepth(std::move(out)) : nullptr;
}

PixPtr toDepth(PIX* pix, int bits) {
  const int depth = pixGetDepth(pix);
  const bool cmap = pixGetColormap(pix) != nullptr;
  switch (bits) {
    case 1:
      // The threshold is on the 8-bit grey scale: 127 turns black, 128 white.
      return kept(depth == 1 && !cmap ? pixClone(pix) : pixConvertTo1(pix, 128), pix);
    case 4: {
      if (depth == 4 && !cmap) return PixPtr(pixClone(pix));
      // Going through 8-bit grey means that a 4-bit palette ends as plain grey too.
      PixPtr grey = toDepth(pix, 8);
      return grey ? kept(pixConvert8To4(grey.get()), pix) : nullptr;
    }
    case 8:
      return kept(depth == 8 && !cmap ? pixClone(pix) : pixConvertTo8(pix, 0), pix);
    case 24:
    case 32:
      return kept(depth == 32 ? pixClone(pix) : pixConvertTo32(pix), pix);
    default:
      return nullptr;
  }
}

PixPtr toGreyOrColour(PIX* pix, bool keepBlackAndWhite) {
  const int depth = pixGetDepth(pix);
  if (pixGetColormap(pix)) {
    PixPtr out = kept(pixRemoveColormap(pix, REMOVE_CMAP_BASED_ON_SRC), pix);
    if (!out || pixGetDepth(out.get()) >= 8) return out;
    if (keepBlackAndWhite && pixGetDepth(out.get()) == 1) return out;
    return kept(pixConvertTo8(out.get(), 0), pix);
  }
  // Depths of 8 and more pass as they are, 16 bits included; 2 and 4 bits become 8.
  if (depth >= 8 || (depth == 1 && keepBlackAndWhite)) return PixPtr(pixClone(pix));
  return kept(pixConvertTo8(pix, 0), pix);
}

}  // namespace imaging
