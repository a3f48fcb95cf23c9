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
  // True when a link points past the end of the file: the file was cut
  // short, and the pages after the cut are missing.
  bool cutShort = false;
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
  unsigned orientation = 1;
  std::uint64_t rowsPerStrip = 0;  // as the decoder takes it: at most the height
  unsigned planar = 1;             // 2: each sample in a plane of its own
  bool palette = false;            // a colour map is given
  // Stored in tiles: as libtiff decides, by a tile width or length given,
  // whichever tags then hold the offsets and byte counts. A side not given
  // is libtiff's: the image's width, the rows per strip.
  bool tiled = false;
  std::uint64_t tileWidth = 0;
  std::uint64_t tileLength = 0;
  int xResolution = 0;             // dots per inch, 0 unknown
  // False when the page is stored uncompressed in strips or tiles that
  // cannot hold its rows, its tile table lacks tiles, or any strip or tile
  // lies outside the file.
  bool dataFits = true;
  // A JPEG page (compression 7): its strips or tiles walked as JPEG files
  // are (tiff_jpeg_strips.h). Refused: one the decoder would refuse, more
  // scans than its decoder reads, strips sharing their bytes, or no table to
  // walk. The bytes the JPEG decoder holds for one strip or tile at most,
  // and those of the tables all share (read, then copied once).
  bool jpegRefused = false;
  std::int64_t jpegBytes = 0;
  // True when the directory gives a tag twice. The decoder takes the first
  // of them and ignores the rest; such a directory is refused, so that no
  // check can be led to read another value than the decoder.
  bool tagTwice = false;
  // A tiled page whose tiles libtiff would read apart from the check (a
  // side of no tile, rows of a tile not ending on a byte), refused.
  bool tilesRefused = false;
};

bool readTiffChain(const ByteSource& source, TiffChain& chain);
bool readTiffPage(const ByteSource& source, const TiffChain& chain, int index, TiffPage& page);

// The file as a decoder should read page `index` of the chain: its header
// names that page's directory first, so that the decoder goes to it at once
// (a decoder asked for page n walks the n directories before it). `file`
// must outlive the source.
ByteSource tiffPageSource(const ByteSource& file, const TiffChain& chain, int index);

}  // namespace imaging
