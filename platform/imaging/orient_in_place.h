#pragma once
// Private to the imaging library: a colour picture mirrored or turned a
// quarter within its own pixels. A 32-bit Pix has no padding at the end of
// its rows, so its words hold the turned picture as well; a large photo is
// then never held twice, and turning it upright costs no more memory than
// loading it as it is stored.

#include "platform/imaging/leptonica_pix.h"

namespace imaging {

// True for a Pix orientInPlace can work on: 32 bits a pixel, rows without
// padding, held by no one else.
bool orientsInPlace(PIX* pix);

// Shows `pix` as Exif orientation `orientation` (2 to 8) says, within its own
// pixels; a quarter turn swaps its sides and its resolutions. Needs a few
// rows of working memory (16 times the longer side, in words). False, with
// the picture untouched, when that cannot be had or orientsInPlace is false.
bool orientInPlace(PIX* pix, unsigned orientation);

}  // namespace imaging
