#pragma once
// Private to the imaging library: libtiff reading a TIFF from a ByteSource
// (memory or an open file), quietly: a failure is answered by the call that
// failed, never printed.

#include <tiffio.h>

#include <cstdint>
#include <memory>

#include "platform/imaging/byte_source.h"

namespace imaging {

struct TiffStream {
  const ByteSource* source;
  std::int64_t position = 0;
};

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// Opens the stream for reading (no memory mapping, allocations bounded by
// the decoder's limit); null when it is no TIFF libtiff takes.
TiffPtr openTiffStream(TiffStream& stream);

// The handlers that keep libtiff's messages out of the program's output.
void quietTiffMessages(TIFFOpenOptions* options);

}  // namespace imaging
