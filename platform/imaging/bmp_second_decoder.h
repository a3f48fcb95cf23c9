#pragma once
// Private to the imaging library: the BMP kinds Leptonica does not read.
// OS/2 headers, bit fields and 16 bits are decoded by Qt's reader from the
// same bytes (a 52- or 56-byte header, which it does not know, reaches it
// as the Windows 4 header that holds the same fields); run-length data and
// uncompressed rows with a short palette by our own readers
// (bmp_run_length.h, bmp_palette_rows.h).

#include "platform/imaging/bmp_header.h"
#include "platform/imaging/byte_source.h"
#include "platform/imaging/leptonica_pix.h"

namespace imaging {

// Decodes a file that readBmpHeader gave to the second decoder and whose
// check passed, into a Pix of the file's own depth: 1 bit, 4 bits with a
// palette, 8 bits with a palette, or 32 bits (with alpha as a fourth sample
// where the file has alpha); its resolution the header's. kImgOk with a null
// `out` when the pixels could not be allocated; kImgErrCompressedData when
// the reader refused the data.
int decodeBmpSecond(const ByteSource& source, const BmpHeader& header, PixPtr& out);

}  // namespace imaging
