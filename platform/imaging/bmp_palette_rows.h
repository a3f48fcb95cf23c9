#pragma once
// Private to the imaging library: the palette of a BMP file up to 8 bits,
// and the uncompressed rows of a Windows file whose palette is shorter than
// its depth allows (fewer colours used than 2, 4, 16 or 256), which our own
// reader takes in Leptonica's place. One rule for every BMP kind: a pixel
// whose index lies past the file's palette shows black, as with the palette
// filled up with black. This reader, the run-length one (bmp_run_length.h)
// and Qt's (whose palette pixFromQImage pads) read it so; Leptonica refuses
// such a file once a pixel uses one, so it never gets one.

#include "platform/imaging/bmp_header.h"
#include "platform/imaging/byte_source.h"
#include "platform/imaging/leptonica_pix.h"

namespace imaging {

// Gives pix (of the header's depth, up to 8 bits) the file's palette, padded
// with black to every index the depth allows. False when the file ends
// inside the palette or the palette cannot be had.
bool setPaddedPalette(const ByteSource& source, const BmpHeader& header, PIX* pix);

// The picture of a file readBmpHeader gave to this reader (paletteRows) and
// whose check passed: at its own depth with the padded palette, except 1 bit,
// which loses its palette as Leptonica's reader takes it off (black and
// white stays 1 bit, colour becomes 32 bits). kImgOk with a null `out` when
// the pixels could not be had.
int decodePaletteRows(const ByteSource& source, const BmpHeader& header, PixPtr& out);

}  // namespace imaging
