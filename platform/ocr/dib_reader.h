#pragma once
// Reads the bitmap a caller hands to ProcessPageMem2: a global-memory block
// (platform/imaging/global_memory.h) in a device-independent bitmap's
// layout: 40-byte info header, colour table, rows padded to 4 bytes, top row
// first when the height is negative. 1, 8 (through the colour table) and 24
// bits (blue, green, red) are taken. The header is checked against the
// block's size before a pixel is read, so a header that promises more than
// the block holds is refused, never read past.

#include <cstdint>
#include <memory>
#include <string>

struct Pix;

namespace trovocr {

struct PixDeleter {
  void operator()(Pix* pix) const;
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

struct PageImage {
  PixPtr pix;         // null when refused
  int dpi = 0;        // from the header; 300 when it gives none
  std::string error;  // why it was refused
};

// The largest page taken, as the imaging layer's own limit.
inline constexpr long long kMaxPagePixels = 150'000'000;
inline constexpr int kMaxPageSide = 100'000;

PageImage readPackedDib(std::intptr_t handle);

}  // namespace trovocr
