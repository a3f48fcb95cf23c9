#pragma once
// The bitmap for text recognition packed into one global-memory block
// (global_memory.h) in the layout of a device-independent bitmap:
//   40-byte info header (little-endian): size 40, width, height negative
//   (top row first), planes 1, bits per pixel, compression 0, image size,
//   x and y pixels per metre, colours used, colours important;
//   the colour table (blue, green, red, 0 per entry): 2 entries for 1 bit
//   (black, white), 256 grey entries for 8 bits, none for 24 bits;
//   the rows, each padded to a multiple of 4 bytes; 24 bits as blue, green,
//   red.
// The receiver frees the block with GlobalFree.

#include <cstddef>
#include <cstdint>

#include "platform/imaging/dib_bitmap.h"

namespace imaging {

inline constexpr int kDibInfoHeaderSize = 40;
// ImgGetDib's argument for a packed block.
inline constexpr int kDibPackedGlobal = 2;

// The block's address, or 0 for a null bitmap or when memory runs out.
std::intptr_t packDib(const DibBitmap& dib);

// Reads the little-endian 16- and 32-bit fields of a block.
std::int32_t dibField32(const unsigned char* at);
std::uint16_t dibField16(const unsigned char* at);

}  // namespace imaging
