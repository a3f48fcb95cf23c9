#pragma once
// Private to the imaging library: the strips of a TIFF page compressed as
// JPEG (compression 7). Each is a JPEG stream of its own, which the decoder
// reads as it reads a JPEG file: a progressive one (or one whose first scan
// leaves components out) has every coefficient of its frame held at once,
// and each scan costs a pass over the blocks of its components. So each
// strip is walked and bounded as a JPEG file is.

#include <cstdint>
#include <vector>

#include "platform/imaging/byte_source.h"

namespace imaging {

struct TiffJpegStrips {
  bool refused = false;        // markers that make no JPEG, or more scans than a picture needs
  bool dataShort = false;      // a strip cut before its first scan, or too short for its frame
  std::int64_t peakBytes = 0;  // the most the JPEG decoder holds for one strip
};

// The strips at `where` of `length` bytes each (inside the file, as the
// strip table's check found them).
TiffJpegStrips checkJpegStrips(const ByteSource& file, const std::vector<std::uint64_t>& where,
                               const std::vector<std::uint64_t>& length);

}  // namespace imaging
