#pragma once
// Private to the imaging library: the run-length data of a BMP file (RLE8,
// RLE4), followed once to check it and once to decode it. Our own reader:
// Qt's leaves the pixels that a jump, an early end of line or of bitmap
// passes over unwritten, where these take palette entry 0 here.

#include "platform/imaging/bmp_header.h"
#include "platform/imaging/byte_source.h"
#include "platform/imaging/leptonica_pix.h"

namespace imaging {

// Follows the data from header.dataStart, writing the pixels into `out`
// when given (a Pix of the header's size, 8 bits for RLE8, 4 for RLE4).
// True when the data ends (end of bitmap, or past the last row) before the
// file does, or the file ends with every pixel given; false when the file
// ends first. A run past the end of a row or a jump out of the picture
// loses only the pixels outside it.
bool walkRunLength(const ByteSource& source, const BmpHeader& header, PIX* out);

// The picture of a run-length file whose check passed: 8 or 4 bits with the
// file's palette. kImgOk with a null `out` when the pixels could not be had.
int decodeRunLength(const ByteSource& source, const BmpHeader& header, PixPtr& out);

}  // namespace imaging
