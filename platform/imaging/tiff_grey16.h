#pragma once
// Private to the imaging library: TIFF pages of 16-bit grey that the
// decoder does not take (with an alpha sample, as ImageMagick writes grey
// pages, or stored white-is-zero) read through libtiff as 8-bit grey: each
// sample's most significant byte, alpha laid on white. Call after the
// header check passed; it holds one decoded row besides the image.

#include "platform/imaging/byte_source.h"
#include "platform/imaging/leptonica_pix.h"

namespace imaging {

struct TiffPage;

// True for the pages readTiffGrey16 reads instead of the decoder.
bool isOwnGrey16Page(const TiffPage& page);

// The first page of `page` (tiffPageSource gives a file's page n as one) as
// an 8-bit grey Pix with the page's resolution; null when libtiff cannot
// read it.
PixPtr readTiffGrey16(const ByteSource& page);

}  // namespace imaging
