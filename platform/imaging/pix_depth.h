#pragma once
// Private to the imaging library: the one place where colour maps and depths
// are converted, for the buffer, the encoders, the edits and the bitmap for
// recognition. Each function answers a new Pix or a clone of its input (when
// nothing needs converting), null on failure; call it under the input's
// PixRead. Resolution is kept.

#include "platform/imaging/leptonica_pix.h"

namespace imaging {

// The depths a buffer holds: 1 bit without palette, 4 bits (grey or
// palette), 8 bits (grey, or a palette with colour), 32 bits of three
// samples. Palettes without colour become grey, 2 and 16 bits 8, 24 bits 32,
// alpha is laid on white in place. A 1-bit palette keeps its colours: it
// becomes black and white only when its two colours are black and white,
// else grey or colour (paletteHeldDepth).
PixPtr toHeldDepth(PixPtr pix);

// The depth a 1-bit picture with a palette of `count` colours (red, green,
// blue one after the other) is held at: 1 for one black and one white, 8
// for greys, 32 for colours. For the header check, which counts the memory
// before the picture is decoded.
int paletteHeldDepth(const unsigned char* rgb, int count);

// 1 (threshold at mid grey), 4 (sixteen greys), 8 (grey) or 24 bits (held
// as 32); a palette goes. Other values answer null.
PixPtr toDepth(PIX* pix, int bits);

// Grey (8 bits) or colour (32 bits) without a palette, for filters, JPEG and
// the recognition bitmap; 1-bit images stay 1 bit when keepBlackAndWhite.
PixPtr toGreyOrColour(PIX* pix, bool keepBlackAndWhite);

}  // namespace imaging
