#pragma once
// Private to the imaging library: the orientation a JPEG file's Exif data
// gives its picture (a camera or phone stores the sensor's rows and only
// tags how to show them), and the turn that makes such a picture upright.
// A file is turned once, on import; bytes already stored are never turned
// again.

#include <cstdint>

#include "platform/imaging/byte_source.h"
#include "platform/imaging/leptonica_pix.h"

namespace imaging {

// The Orientation tag (1-8, as TIFF numbers them) in the first directory of
// the APP1 segment whose contents are the `length` bytes at `at`. 0 when
// the segment holds no Exif data; 1 when the Exif data has no such tag or
// is malformed in any way (every read stays inside the segment).
unsigned exifOrientation(const ByteSource& src, std::int64_t at, std::int64_t length);

// True for an orientation whose picture is not stored upright (2 to 8).
inline bool turnsPicture(unsigned orientation) { return orientation >= 2 && orientation <= 8; }

// Shows the picture as the orientation says, its resolution following a
// quarter turn. A colour picture turns within its own pixels
// (orient_in_place.h); a grey one is replaced by a turned copy, held next to
// it meanwhile. False when the memory for the turn cannot be had: `pix` is
// then left as it came.
bool uprightPix(PixPtr& pix, unsigned orientation);

}  // namespace imaging
