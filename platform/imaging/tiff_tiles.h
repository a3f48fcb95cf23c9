#pragma once
// Private to the imaging library: TIFF pages stored in tiles, which the page
// decoder does not read. libtiff decodes the tiles, one at a time, into the
// same page stored in strips, uncompressed, in memory: its rows as they are
// (one or two samples a pixel), or colour read as libtiff's RGBA reader
// reads it (what the decoder itself does with colour strips). The decoder
// of striped pages then reads that copy, so a tiled page loads as the same
// page in strips does: its depth, colour map, orientation and resolution.
// Call after the header check passed the page (tiff_directory.h).

#include <cstdint>
#include <vector>

#include "platform/imaging/byte_source.h"
#include "platform/imaging/tiff_directory.h"

namespace imaging {

// The page in strips that the tiles are decoded into (what the strip
// decoder reads), and the bytes of that copy.
TiffPage tiledPageInStrips(const TiffPage& page);
std::int64_t stripCopyBytes(const TiffPage& page);
// What decoding the tiles holds beside the copy: one decoded tile (a tile
// of each plane for the RGBA reader, and an uncompressed colour tile's
// bytes as read); libtiff's compressed bytes and a JPEG tile's decoder are
// the caller's to add, as for strips.
std::int64_t tileDecodingBytes(const TiffPage& page);

// The page in strips, decoded from the tiles of the first page of `page`
// (tiffPageSource gives a file's page n as one), which must be the page the
// check read as `checked`. False when libtiff reads it otherwise or cannot
// decode a tile; a copy whose memory cannot be had counts as a failed
// pixel allocation (noteDecodeAllocationFailed).
bool readTilesIntoStrips(const ByteSource& page, const TiffPage& checked,
                         std::vector<std::uint32_t>& copy);

// The copy's bytes as a source the strip decoder reads.
ByteSource stripCopySource(const std::vector<std::uint32_t>& copy);

}  // namespace imaging
