#include "platform/imaging/exif_orientation.h"

#include <cstring>

#include "platform/imaging/orient_in_place.h"

namespace imaging {

namespace {

constexpr unsigned kOrientationTag = 0x0112;
constexpr unsigned kShortType = 3;

}  // namespace

unsigned exifOrientation(const ByteSource& src, std::int64_t at, std::int64_t length) {
  // "Exif", two zero bytes, then a TIFF header and its first directory.
  unsigned char head[6];
  if (length < 6 || !src.read(at, head, 6) || std::memcmp(head, "Exif\0\0", 6) != 0) return 0;
  const std::int64_t tiff = at + 6;
  const std::int64_t end = at + length;
  unsigned char order[4];
  if (end - tiff < 8 || !src.read(tiff, order, 4)) return 1;
  bool big = false;
  if (std::memcmp(order, "MM\0*", 4) == 0) {
    big = true;
  } else if (std::memcmp(order, "II*\0", 4) != 0) {
    return 1;
  }
  std::uint32_t first = 0;
  unsigned count = 0;
  if (!src.u32(tiff + 4, big, first) || first < 8 || first > end - tiff - 2 ||
      !src.u16(tiff + first, big, count)) {
    return 1;
  }
  // At most 65535 entries, each read only while inside the segment.
  for (unsigned i = 0; i < count; ++i) {
    const std::int64_t entry = tiff + first + 2 + 12 * std::int64_t(i);
    if (entry + 12 > end) return 1;
    unsigned tag = 0, type = 0, value = 0;
    std::uint32_t values = 0;
    if (!src.u16(entry, big, tag)) return 1;
    if (tag != kOrientationTag) continue;
    if (!src.u16(entry + 2, big, type) || !src.u32(entry + 4, big, values) ||
        !src.u16(entry + 8, big, value)) {
      return 1;
    }
    return type == kShortType && values == 1 && value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

bool uprightPix(PixPtr& pix, unsigned orientation) {
  if (!pix || !turnsPicture(orientation)) return true;
  PIX* p = pix.get();
  if (orientsInPlace(p)) return orientInPlace(p, orientation);
  // The mirrors and the half turn work in place at any depth.
  switch (orientation) {
    case 2:
      return pixFlipLR(p, p) != nullptr;
    case 3:
      return pixRotate180(p, p) != nullptr;
    case 4:
      return pixFlipTB(p, p) != nullptr;
    default:
      break;
  }
  // A JPEG decodes to colour or to 8-bit grey, and grey with its turned copy
  // takes no more than the largest colour picture alone.
  static_assert(2 * kMaxImagePixels <= kMaxDecodeBytes);
  // 6 and 5 (then mirrored) turn clockwise, 8 and 7 (then mirrored) the
  // other way.
  const bool clockwise = orientation == 5 || orientation == 6;
  PixPtr turned(pixRotate90(p, clockwise ? 1 : -1));
  if (!turned) return false;
  PIX* t = turned.get();
  pixSetResolution(t, pixGetYRes(p), pixGetXRes(p));
  if (orientation == 5 || orientation == 7) {
    if (!pixFlipLR(t, t)) return false;
  }
  pix = std::move(turned);
  return true;
}

}  // namespace imaging
