#pragma once
// Private to the imaging library: the chain of directories (pages) of a TIFF
// file and the few fields of one page that the reader checks before any
// decoding, read from the bytes themselves. Classic and BigTIFF, either byte
// order.

#include <cstdint>
#include <vector>

#include "platform/imaging/byte_source.h"

namespace imaging {

struct TiffChain {
  bool bigEndian = false;
  bool bigTiff = false;
  std::vector<std::int64_t> directories;  // file offset of each page's directory
  // True when the last directory's link says "no next page"; false when the
  // chain broke off (a loop, a link outside the file).
  bool complete = false;
  // Where the last directory's link to a next one is stored (the header's
  // first-directory field when there is none).
  std::int64_t lastLinkAt = 0;
};

struct TiffPage {
  std::int64_t width = 0;
  std::int64_t height = 0;
  unsigned bitsPerSample = 1;
  unsigned samplesPerPixel = 1;
  unsigned compression = 1;
  unsigned photometric = 0;
  int xResolution = 0;  // dots per inch, 0 unknown
  // False when the page is stored uncompressed in strips that cannot hold
  // its rows, or any strip lies outside the file.
  bool dataFits = true;
};

bool readTiffChain(const ByteSource& source, TiffChain& chain);
bool readTiffPage(const ByteSource& source, const TiffChain& chain, int index, TiffPage& page);

}  // namespace imaging
