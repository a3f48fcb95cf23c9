#pragma once
// Private to the imaging library: the strips (or tiles) of a TIFF page
// compressed as JPEG (compression 7). Each is a JPEG stream of its own,
// which the decoder reads as it reads a JPEG file: a progressive one (or one
// whose first scan leaves components out) has every coefficient of its
// frame held at once, and each scan costs a pass over the blocks of its
// components. So each strip is walked and bounded as a JPEG file is, with
// the scan limit of libtiff's JPEG codec.

#include <cstdint>
#include <vector>

#include "platform/imaging/byte_source.h"

namespace imaging {

// The most scans a strip may have: libtiff's JPEG codec refuses a strip as
// it reads its scan number LIBTIFF_JPEG_MAX_ALLOWED_SCAN_NUMBER (100 unless
// the environment sets another), so one fewer; 0 when it refuses every strip.
int tiffJpegMaxScans();

struct TiffJpegStrips {
  bool refused = false;        // markers that make no JPEG, or more scans than its decoder reads
  bool dataShort = false;      // a strip cut before its first scan, or too short for its frame
  std::int64_t peakBytes = 0;  // the most the JPEG decoder holds for one strip
};

// The strips at `where` of `length` bytes each (inside the file, as the
// strip table's check found them).
TiffJpegStrips checkJpegStrips(const ByteSource& file, const std::vector<std::uint64_t>& where,
                               const std::vector<std::uint64_t>& length);

}  // namespace imaging
