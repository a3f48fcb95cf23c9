/*
 * Builds a device-independent bitmap in a single global-memory block and reads its header fields
 * back. packDib checks the bitmap, allocates header, colour table and rows together, and fills
 * them in that order; ImageHolder::ImgGetDib feeds it the holder's own bitmap. Once the allocation
 * has succeeded no later step can fail, so the block always reaches the caller, who then owns it.
 */
#include "platform/imaging/dib_packed.h"

#include <cmath>
#include <cstring>

#include "platform/imaging/global_memory.h"
#include "platform/imaging/image_holder.h"

namespace imaging {

namespace {

void put32(unsigned char* at, std::uint32_t v) {
  // Shifting writes the lowest byte first on any host, so 40 is stored as 28 00 00 00 in hex.
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

void put16(unsigned char* at, std::uint16_t v) {
  at[0] = static_cast<unsigned char>(v);
  at[1] = static_cast<unsigned char>(v >> 8);
}

std::uint32_t pixelsPerMetre(int dpi) {
  // An inch is 0.0254 m: 200 dpi gives 7874.02, stored as 7874. An unknown resolution stays 0.
  return dpi > 0 ? static_cast<std::uint32_t>(std::lround(dpi / 0.0254)) : 0;
}

}  // namespace

std::intptr_t packDib(const DibBitmap& dib) {
  if (dib.isNull() || dib.width <= 0 || dib.height <= 0) return 0;
  const int colours = dib.bitsPerPixel == 1 ? 2 : dib.bitsPerPixel == 8 ? 256 : 0;
  if (colours == 0 && dib.bitsPerPixel != 24) return 0;
  const std::size_t imageSize = std::size_t(dib.bytesPerLine) * std::size_t(dib.height);
  // The memcpy below takes imageSize bytes, so a shorter pixel array must be refused here.
  if (std::size_t(dib.pixels.size()) < imageSize) return 0;
  const std::size_t tableSize = std::size_t(colours) * 4;
  const std::intptr_t handle = GlobalAlloc(kDibInfoHeaderSize + tableSize + imageSize);
  if (handle == 0) return 0;

  auto* block = reinterpret_cast<unsigned char*>(handle);
  put32(block, kDibInfoHeaderSize);
  put32(block + 4, static_cast<std::uint32_t>(dib.width));
  // The cast keeps the two's complement bits, and dibField32 casts them back to the negative
  // height.
  put32(block + 8, static_cast<std::uint32_t>(-dib.height));
  put16(block + 12, 1);
  put16(block + 14, static_cast<std::uint16_t>(dib.bitsPerPixel));
  put32(block + 16, 0);
  put32(block + 20, static_cast<std::uint32_t>(imageSize));
  put32(block + 24, pixelsPerMetre(dib.xResolution));
  put32(block + 28, pixelsPerMetre(dib.yResolution));
  put32(block + 32, static_cast<std::uint32_t>(colours));
  put32(block + 36, 0);

  unsigned char* table = block + kDibInfoHeaderSize;
  for (int i = 0; i < colours; ++i) {
    // Two entries become 0 and 255; with 256, each index is its own grey level.
    const auto grey = static_cast<unsigned char>(colours == 2 ? i * 255 : i);
    table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = grey;
  }

  unsigned char* rows = table + tableSize;
  std::memcpy(rows, dib.pixels.constData(), imageSize);
  if (dib.bitsPerPixel == 24) {
    // makeDib gives red, green, blue; the layout wants blue first.
    for (int y = 0; y < dib.height; ++y) {
      unsigned char* row = rows + std::size_t(y) * dib.bytesPerLine;
      for (int x = 0; x < dib.width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
    }
  }
  return handle;
}

std::int32_t dibField32(const unsigned char* at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | at[i];
  return static_cast<std::int32_t>(v);
}

std::uint16_t dibField16(const unsigned char* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::intptr_t ImageHolder::ImgGetDib(int kind) const {
  if (kind != kDibPackedGlobal) return 0;
  return packDib(ImgGetDib());
}

}  // namespace imaging
