#pragma once
// Private to the imaging library: the bytes of a Leptonica picture's pixels,
// whose rows are padded to whole 32-bit words. The header check adds up
// what each decoder holds at once from these.

#include <cstdint>

namespace imaging {

inline std::int64_t rasterBytes(std::int64_t width, std::int64_t height, int depth) {
  return (width * depth + 31) / 32 * 4 * height;
}

}  // namespace imaging
