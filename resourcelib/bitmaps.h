#pragma once
// The library's two pictures as BMP files: 25019 (About box, 400 x 300) and
// 25020 (start-up window, 316 x 225), 8 bits per pixel, 256-colour palette.

#include <span>

namespace trov5wui {
// The bytes of picture `number`, empty when there is none.
std::span<const unsigned char> BitmapBytes(int number);
}  // namespace trov5wui
