#pragma once
// Private to the imaging library: the chain of a TIFF file's directories,
// walked once while the file stays as it was. An import checks and then
// loads a multipage file page by page; without this each page would walk
// every directory before it again.

#include <cstdint>
#include <memory>

#include "platform/imaging/byte_source.h"
#include "platform/imaging/tiff_directory.h"

namespace imaging {

// The source's chain: for an open file of several pages the one kept for
// its identity when there is one, else walked now (and kept). Null when the
// source is no TIFF. Safe on any thread.
std::shared_ptr<const TiffChain> tiffChainOf(const ByteSource& source);

// How many chains tiffChainOf has walked in this process, for tests.
std::int64_t tiffChainWalks();

}  // namespace imaging
