#include "platform/imaging/tiff_jpeg_strips.h"

#include <algorithm>
#include <cstdlib>

#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/jpeg_layout.h"

namespace imaging {

int tiffJpegMaxScans() {
  // Read where and as libtiff reads it, when a strip's decoding starts.
  int limit = 100;
  if (const char* set = std::getenv("LIBTIFF_JPEG_MAX_ALLOWED_SCAN_NUMBER")) limit = std::atoi(set);
  return std::max(limit, 1) - 1;
}

TiffJpegStrips checkJpegStrips(const ByteSource& file, const std::vector<std::uint64_t>& where,
                               const std::vector<std::uint64_t>& length) {
  TiffJpegStrips out;
  // Strips that share their bytes would have the decoder read and walk the
  // same data over and over: a sound file stores each strip once.
  std::uint64_t total = 0;
  for (const std::uint64_t n : length) total += n;
  if (total > std::uint64_t(file.size())) {
    out.refused = true;
    return out;
  }
  const int maxScans = tiffJpegMaxScans();
  for (size_t i = 0; i < where.size(); ++i) {
    const ByteSource strip(file, {{std::int64_t(where[i]), std::int64_t(length[i]), false}});
    unsigned char soi[2] = {};
    if (!strip.read(0, soi, 2)) {
      out.dataShort = true;
      return out;
    }
    JpegLayout j;
    const int rc = soi[0] == 0xFF && soi[1] == 0xD8 ? readJpegLayout(strip, j, maxScans)
                                                    : kImgErrCompressedData;
    if (rc == kImgErrPrematureEof) {
      out.dataShort = true;
      return out;
    }
    if (rc != kImgOk || j.width <= 0 || j.height <= 0 || jpegScansTooMany(j)) {
      out.refused = true;
      return out;
    }
    out.peakBytes = std::max(out.peakBytes, jpegWorkingBytes(j));
    // A strip's end marker may be missing, which its decoder forgives.
    if (jpegDataTooShort(j, strip.size() - j.firstScanData)) out.dataShort = true;
  }
  return out;
}

}  // namespace imaging
