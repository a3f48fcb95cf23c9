// Reading image files and byte arrays. Only the formats the control lists
// reach a decoder. Every page is checked from its header before anything is
// decoded: its pixels against the pixel limit, its sides against the longest
// the control (and for a file's page, the store) takes, the bytes its
// decoder allocates at its peak against the memory limit (its working
// data, its picture, and the picture of the held depth made of it), a
// JPEG's scans against the work they cost, and, where the format tells,
// whether the data can fill the announced size at all. The check reads
// every field as the decoder reads it, and a decoded picture of another
// size than the one checked is refused. So a hostile header cannot make
// the decoder allocate or work without bound, and no page is decoded only
// to be refused when it is stored. The answers tell a file
// cut short (kImgErrPrematureEof), damaged (kImgErrCompressedData,
// kImgErrBadTag; also a JPEG of more scans than a picture needs), of too
// many pixels or too much memory (kImgErrNoMemory) and of a side too
// long (kImgErrInvRange) from one the control does not read at all
// (kImgErrFileFormat). A decode whose picture's pixels cannot be allocated
// answers kImgErrNoMemory as well: the file may be sound.

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/imaging/bmp_header.h"
#include "platform/imaging/bmp_second_decoder.h"
#include "platform/imaging/byte_source.h"
#include "platform/imaging/decode_check.h"
#include "platform/imaging/exif_orientation.h"
#include "platform/imaging/extra_formats.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/jpeg_layout.h"
#include "platform/imaging/leptonica_pix.h"
#include "platform/imaging/pix_depth.h"
#include "platform/imaging/pixel_allocations.h"
#include "platform/imaging/pnm_header.h"
#include "platform/imaging/raster_bytes.h"
#include "platform/imaging/tiff_chains.h"
#include "platform/imaging/tiff_directory.h"
#include "platform/imaging/tiff_grey16.h"
#include "platform/imaging/tiff_tiles.h"

namespace imaging {

namespace {

// What the header check found for one page: what the answers and the size
// check need, and what the format's decoder will allocate from.
struct Probe {
  int format = IFF_UNKNOWN;
  FileInfo info;
  long long decodePixels = 0;             // pixels all frames decode to at once
  bool dataShort = false;                 // the data cannot fill the announced size
  ExtraFormat extra = ExtraFormat::None;  // read by our own readers
  ExtraHeader extraHeader;
  bool ownGrey16 = false;  // a TIFF page read by tiff_grey16.h
  std::shared_ptr<const TiffChain> tiffChain;
  TiffPage tiff;
  BmpHeader bmp;  // a BMP's header (bmp_header.h)
  PnmHeader pnm;
  JpegLayout jpeg;
  // PNG: the header's bit depth and colour type, a transparency chunk, a
  // palette with colour, and the file as its decoder is to read it: without
  // its text chunks (empty when it has none).
  int pngDepth = 8;
  int pngType = 0;
  bool pngTransparency = false;
  bool pngPaletteColour = false;
  std::vector<ByteSource::Piece> pngShown;
  int gifDepth = 8;  // of the decoder's picture, from the colour table
  int gifHeldDepth = 1;     // of a 1-bit picture once its palette goes
  int gifTransparent = -1;  // the colour table's entry shown as white
  bool gifInterlaced = false;
  long long gifKeptBytes = 0;  // what the library keeps beside the frame's pixels
  // GIF: the screen with its colour table, and the first frame, which is all
  // the decoder is given.
  std::int64_t gifScreenBytes = 0;
  std::int64_t gifFrameAt = 0;
  std::int64_t gifFrameBytes = 0;
  // WebP: lossless, an alpha plane, an alpha plane compressed losslessly.
  bool webpLossless = false;
  bool webpAlpha = false;
  bool webpAlphaLossless = false;
  long long peakBytes = 0;  // what the decoder holds at once, once the size passed
};

bool secondBmpDecoder(const Probe& p) { return p.format == IFF_BMP && p.bmp.secondDecoder; }

bool isTiffFormat(int format) { return L_FORMAT_IS_TIFF(format) != 0; }

int bitsFromHeader(int bps, int spp, bool palette) {
  if (spp >= 3) return 24;
  if (bps == 1 && !palette) return 1;
  if (bps == 4) return 4;
  return 8;
}

bool quarterTurn(unsigned orientation) { return orientation >= 5 && orientation <= 8; }

// The bytes the TIFF decoder and the conversion to a held depth hold at once.
// Colour pages pass through libtiff's RGBA reader: one decoded strip, a
// 32-bit copy of the whole page and the 32-bit result. Other pages are read
// row by row into a raster of their own depth, which the conversion (16 or 2
// bits to 8, a colour map removed) or a quarter turn copies once more.
long long tiffPeakBytes(const TiffPage& page) {
  const long long w = page.width, h = page.height;
  const long long pixels = w * h;
  const long long spp = page.samplesPerPixel, bps = page.bitsPerSample;
  if (isOwnGrey16Page(page)) return rasterBytes(w, h, 8) + w * spp * 2;  // the image, one row
  if (spp >= 3) {
    const long long strip = (long long)page.rowsPerStrip * ((w * spp * bps + 7) / 8);
    return strip + 4 * pixels + rasterBytes(w, h, 32);
  }
  if (spp == 2) return rasterBytes(w, h, 32) * (quarterTurn(page.orientation) ? 2 : 1);
  const long long raster = rasterBytes(w, h, int(bps));
  long long second = 0;
  if (page.palette) {
    // One or two bits a pixel lose their map inside the decoder (to colour,
    // at worst); four and eight keep it, or become grey.
    second = bps <= 2 ? rasterBytes(w, h, 32) : rasterBytes(w, h, 8);
  } else if (bps == 16 || bps == 2) {
    second = rasterBytes(w, h, 8);
  }
  if (quarterTurn(page.orientation)) second = std::max(second, raster);
  return raster + second;
}

int probeTiff(const ByteSource& src, int index, Probe& p) {
  p.tiffChain = tiffChainOf(src);
  if (!p.tiffChain) return kImgErrCompressedData;
  const TiffChain& chain = *p.tiffChain;
  if (index >= int(chain.directories.size())) {
    if (chain.cutShort) return kImgErrPrematureEof;
    return chain.directories.empty() ? kImgErrCompressedData : kImgErrPageNotFound;
  }
  TiffPage& page = p.tiff;
  if (!readTiffPage(src, chain, index, page)) return kImgErrCompressedData;
  if (page.tagTwice) return kImgErrBadTag;
  // Old-style JPEG pages, which the decoder does not read, are refused
  // before libtiff's own reader of them sees one; JPEG strips as a JPEG
  // file would be; tiles libtiff would read apart from the check.
  if (page.compression == 6 || page.jpegRefused || page.tilesRefused) return kImgErrCompressedData;
  p.dataShort = !page.dataFits;
  p.info.pageCount = int(chain.directories.size());
  p.info.width = int(std::min<std::int64_t>(page.width, INT32_MAX));
  p.info.height = int(std::min<std::int64_t>(page.height, INT32_MAX));
  const bool palette = page.photometric == 3;
  p.info.bitsPerPixel = bitsFromHeader(int(page.bitsPerSample), int(page.samplesPerPixel), palette);
  p.info.xResolution = page.xResolution;
  p.ownGrey16 = isOwnGrey16Page(page);
  return kImgOk;
}

// What the GIF library keeps for the frame, in an allocation of its own and
// an entry of an array (which a move may hold twice for a moment), beside
// its pixels; and for a frame's own colour table, beside its colours.
constexpr long long kGifFrameBytes = 2 * 56 + 32;
constexpr long long kGifColourTableBytes = 48;

// A file's bytes for a walk forward through it, read a large block at a
// time: an extension may be millions of one-byte sub-blocks.
class ForwardBytes {
 public:
  explicit ForwardBytes(const ByteSource& src) : src_(src) {}

  bool u8(std::int64_t at, unsigned& v) {
    if (at < blockAt_ || at >= blockAt_ + blockBytes_) {
      if (at < 0 || at >= src_.size()) return false;
      if (block_.empty()) block_.resize(kBlockBytes);
      blockAt_ = at;
      blockBytes_ = std::min<std::int64_t>(kBlockBytes, src_.size() - at);
      if (!src_.read(at, block_.data(), blockBytes_)) {
        blockBytes_ = 0;
        return false;
      }
    }
    v = block_[size_t(at - blockAt_)];
    return true;
  }

  // Past a chain of sub-blocks starting at `pos`; false at the file's end.
  bool skipSubBlocks(std::int64_t& pos) {
    for (;;) {
      unsigned n = 0;
      if (!u8(pos, n)) return false;
      ++pos;
      if (n == 0) return true;
      pos += n;
    }
  }

 private:
  static constexpr std::int64_t kBlockBytes = 64 << 10;
  const ByteSource& src_;
  std::vector<unsigned char> block_;
  std::int64_t blockAt_ = 0;
  std::int64_t blockBytes_ = 0;
};

// The decoder keeps the first frame only: it is given the screen and that
// frame alone, without the extensions before it (which it would keep, and
// whose empty ones giflib misreads) and without the frames after it (which
// it would read and keep, each in an array grown one at a time). The
// frame's size is the image's; its colour table (or else the file's) the
// depth of the decoder's picture. The frame's graphic control extension
// names the entry that is transparent, which is laid on white as other
// formats' transparency is.
int probeGif(const ByteSource& src, Probe& p) {
  unsigned char lsd[13];
  if (!src.read(0, lsd, 13)) return kImgErrPrematureEof;
  std::int64_t at = 13;
  int colours = 0;
  std::int64_t table = 0;
  if (lsd[10] & 0x80) {
    colours = 2 << (lsd[10] & 7);
    table = at;
    at += 3 * colours;
  }
  p.gifScreenBytes = at;
  ForwardBytes bytes(src);
  for (;;) {
    unsigned kind = 0;
    // No frame before the trailer, the file's end or a block of no kind.
    if (!bytes.u8(at, kind) || (kind != 0x21 && kind != 0x2C)) return kImgErrCompressedData;
    if (kind == 0x2C) break;
    unsigned label = 0, size = 0, flags = 0, index = 0;
    if (bytes.u8(at + 1, label) && label == 0xF9 && bytes.u8(at + 2, size) && size == 4 &&
        bytes.u8(at + 3, flags) && bytes.u8(at + 6, index)) {
      p.gifTransparent = (flags & 1) != 0 ? int(index) : -1;
    }
    at += 2;
    if (!bytes.skipSubBlocks(at)) return kImgErrCompressedData;
  }
  unsigned char d[10];
  if (!src.read(at, d, 10)) return kImgErrPrematureEof;
  const int w = d[5] | (d[6] << 8);
  const int h = d[7] | (d[8] << 8);
  if (w <= 0 || h <= 0) return kImgErrCompressedData;
  p.info.width = w;
  p.info.height = h;
  p.gifInterlaced = (d[9] & 0x40) != 0;
  p.gifFrameAt = at;
  p.gifKeptBytes = kGifFrameBytes;
  at += 10;
  if (d[9] & 0x80) {
    colours = 2 << (d[9] & 7);
    table = at;
    at += 3 * colours;
    p.gifKeptBytes += 3 * colours + kGifColourTableBytes;
  }
  ++at;  // LZW code size
  // The frame's data running past the end of the file: cut short.
  p.dataShort = !bytes.skipSubBlocks(at);
  p.gifFrameBytes = std::min(at, src.size()) - p.gifFrameAt;
  p.info.pageCount = 1;
  p.info.bitsPerPixel = 8;
  p.decodePixels = (long long)w * h;
  p.gifDepth = colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
  if (colours == 2) {
    unsigned char rgb[6];
    if (!src.read(table, rgb, 6)) return kImgErrPrematureEof;
    if (p.gifTransparent == 0 || p.gifTransparent == 1)
      std::memset(rgb + 3 * p.gifTransparent, 255, 3);
    p.gifHeldDepth = paletteHeldDepth(rgb, 2);
  }
  return kImgOk;
}

// Deflate cannot pack more than 1032 bytes into one: image data below that
// share of the raw rows cannot fill the announced size.
int probePng(const ByteSource& src, Probe& p) {
  std::uint32_t w = 0, h = 0;
  unsigned char ihdr[5], kind[4];
  if (!src.read(12, kind, 4)) return kImgErrPrematureEof;
  if (std::memcmp(kind, "IHDR", 4) != 0) return kImgErrCompressedData;
  if (!src.u32(16, true, w) || !src.u32(20, true, h) || !src.read(24, ihdr, 5)) {
    return kImgErrPrematureEof;
  }
  const int depth = ihdr[0];
  const int type = ihdr[1];
  const int channels = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
  p.info.width = int(std::min<std::uint32_t>(w, INT32_MAX));
  p.info.height = int(std::min<std::uint32_t>(h, INT32_MAX));
  p.info.pageCount = 1;
  p.info.bitsPerPixel = bitsFromHeader(depth, channels >= 3 ? 3 : 1, type == 3);
  p.pngDepth = depth;
  p.pngType = type;
  std::uint64_t data = 0;
  bool ended = false;  // the closing chunk is there: nothing was cut off
  bool text = false;
  std::int64_t keptFrom = 0;  // where the bytes after the last text chunk begin
  std::int64_t at = 8;
  for (;;) {
    std::uint32_t length = 0;
    unsigned char kind[4];
    if (!src.u32(at, true, length) || !src.read(at + 4, kind, 4)) break;
    if (std::memcmp(kind, "IEND", 4) == 0) {
      ended = true;
      break;
    }
    // A chunk running past the end of the file counts only what is there.
    const std::int64_t there =
        std::max<std::int64_t>(0, std::min<std::int64_t>(length, src.size() - (at + 8)));
    if (std::memcmp(kind, "IDAT", 4) == 0) data += std::uint64_t(there);
    if (std::memcmp(kind, "tRNS", 4) == 0) p.pngTransparency = true;
    if (std::memcmp(kind, "PLTE", 4) == 0) {
      for (std::int64_t i = 0; i + 3 <= there && !p.pngPaletteColour; i += 3) {
        unsigned char rgb[3];
        if (!src.read(at + 8 + i, rgb, 3)) break;
        p.pngPaletteColour = rgb[0] != rgb[1] || rgb[1] != rgb[2];
      }
    }
    // The decoder's library would keep every text chunk, the compressed
    // ones inflated, for text nothing here keeps: it never sees them.
    if (std::memcmp(kind, "tEXt", 4) == 0 || std::memcmp(kind, "zTXt", 4) == 0 ||
        std::memcmp(kind, "iTXt", 4) == 0) {
      if (at > keptFrom) p.pngShown.push_back({keptFrom, at - keptFrom, false});
      keptFrom = at + 12 + std::int64_t(length);
      text = true;
    }
    at += 12 + std::int64_t(length);
  }
  if (text) p.pngShown.push_back({keptFrom, src.size() - keptFrom, false});
  const std::uint64_t raw = std::uint64_t(h) * (1 + (std::uint64_t(w) * depth * channels + 7) / 8);
  p.dataShort = !ended || data == 0 || data < raw / 1032;
  return kImgOk;
}

// More scans than a picture needs are refused as damaged data, before the
// decoder spends its time on them.
int probeJpeg(const ByteSource& src, Probe& p) {
  JpegLayout& j = p.jpeg;
  if (const int rc = readJpegLayout(src, j); rc != kImgOk) return rc;
  p.info.width = j.width;
  p.info.height = j.height;
  p.info.pageCount = 1;
  p.info.bitsPerPixel = j.components.size() >= 3 ? 24 : 8;
  if (j.width <= 0 || j.height <= 0) return kImgErrCompressedData;
  if (jpegScansTooMany(j)) return kImgErrCompressedData;
  p.dataShort = jpegDataTooShort(j, src.size() - j.firstScanData) || !j.endMarker;
  return kImgOk;
}

// Netpbm: the raw forms hold exactly their rows, the plain forms at least a
// digit and a separator per sample.
int probePnm(const ByteSource& src, Probe& p) {
  PnmHeader& h = p.pnm;
  if (const int rc = readPnmHeader(src, h); rc != kImgOk) return rc;
  const long long w = h.width, rows = h.height;
  p.info.width = int(w);
  p.info.height = int(rows);
  p.info.pageCount = 1;
  const int samples = (h.kind == 3 || h.kind == 6) ? 3 : 1;
  p.info.bitsPerPixel = (h.kind == 1 || h.kind == 4) ? 1 : samples == 3 ? 24 : 8;
  if (w <= 0 || rows <= 0 || !dimensionsAllowed(w, rows)) return kImgOk;  // the size check answers
  long long needed = 0;
  switch (h.kind) {
    case 4:
      needed = (w + 7) / 8 * rows;
      break;
    case 5:
    case 6:
      needed = w * rows * samples * h.sampleBytes;
      break;
    case 1:
      needed = w * rows;
      break;
    default:
      needed = 2 * w * rows * samples - 1;
      break;
  }
  p.dataShort = src.size() - h.dataStart < needed;
  return kImgOk;
}

// Every kind common tools write; the header tells which decoder reads it.
int probeBmp(const ByteSource& src, Probe& p) {
  if (const int rc = readBmpHeader(src, p.bmp); rc != kImgOk) return rc;
  const BmpHeader& h = p.bmp;
  p.info.width = int(std::min<std::int64_t>(h.width, INT32_MAX));
  p.info.height = int(std::min<std::int64_t>(h.height, INT32_MAX));
  p.info.pageCount = 1;
  p.info.bitsPerPixel = h.bits >= 16 ? 24 : h.bits == 1 ? 1 : h.bits == 4 ? 4 : 8;
  p.dataShort = h.dataShort;
  return kImgOk;
}

// WebP codes a flat page in next to nothing, so only what its container
// announces can be checked: the file and its image chunk as long as they say.
bool webpContainerFits(const ByteSource& src) {
  std::uint32_t riff = 0, chunk = 0;
  unsigned char kind[4];
  if (!src.u32(4, false, riff) || !src.read(12, kind, 4) || !src.u32(16, false, chunk)) {
    return false;
  }
  return 8 + std::int64_t(riff) <= src.size() && 20 + std::int64_t(chunk) <= src.size();
}

// The chunks that tell how the decoder works: lossless data (decoded into
// a picture of its own first), an alpha plane and how it is compressed.
void readWebpChunks(const ByteSource& src, Probe& p) {
  for (std::int64_t at = 12; at + 8 <= src.size();) {
    unsigned char kind[4];
    std::uint32_t length = 0;
    if (!src.read(at, kind, 4) || !src.u32(at + 4, false, length)) return;
    if (std::memcmp(kind, "VP8L", 4) == 0) p.webpLossless = true;
    if (std::memcmp(kind, "ALPH", 4) == 0) {
      unsigned method = 0;
      p.webpAlpha = true;
      if (src.u8(at + 8, method)) p.webpAlphaLossless = p.webpAlphaLossless || (method & 3) != 0;
    }
    at += 8 + std::int64_t(length) + (length & 1);
  }
}

// WebP, whose header Leptonica reads from the first bytes.
int probeWebp(const ByteSource& src, Probe& p) {
  std::vector<unsigned char> head(size_t(std::min<std::int64_t>(src.size(), 1 << 20)));
  if (!src.read(0, head.data(), std::int64_t(head.size()))) return kImgErrFileRead;
  l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, cmap = 0;
  if (pixReadHeaderMem(head.data(), head.size(), &format, &w, &h, &bps, &spp, &cmap) != 0) {
    return kImgErrCompressedData;
  }
  p.info.width = w;
  p.info.height = h;
  p.info.pageCount = 1;
  p.info.bitsPerPixel = bitsFromHeader(bps, spp, cmap != 0);
  p.dataShort = !webpContainerFits(src);
  readWebpChunks(src, p);
  return kImgOk;
}

// The bytes one decode holds at its peak, for a size the control holds:
// the decoder's working data (coefficients, rows, frames, the file read
// whole), its picture, and after it the picture of the held depth made of
// that one. `fromFile`: the page is read from a file, which some decoders
// read whole first.
long long decodePeak(const Probe& p, const ByteSource& src, bool fromFile) {
  const long long w = p.info.width, h = p.info.height;
  const auto raster = [w, h](int depth) { return rasterBytes(w, h, depth); };
  const long long file = fromFile ? src.size() : 0;
  if (p.extra != ExtraFormat::None) return p.extraHeader.decodeBytes;
  // libtiff reads a compressed strip's (or tile's) bytes whole before it
  // decodes them; a JPEG strip's decoder holds its own share.
  if (isTiffFormat(p.format)) {
    const long long compressed = (p.tiff.compression != 1 ? src.size() : 0) + p.tiff.jpegBytes;
    if (!p.tiff.tiled) return tiffPeakBytes(p.tiff) + compressed;
    // Tiles are decoded one at a time into the page in strips, held until
    // the strip decoder has read it, a strip at a time.
    const TiffPage strips = tiledPageInStrips(p.tiff);
    const long long rowBits =
        strips.width * strips.bitsPerSample * (strips.planar == 2 ? 1 : strips.samplesPerPixel);
    const long long strip = (rowBits + 7) / 8 * (long long)strips.rowsPerStrip;
    return stripCopyBytes(p.tiff) +
           std::max(tileDecodingBytes(p.tiff) + compressed, tiffPeakBytes(strips) + strip);
  }
  switch (p.format) {
    case IFF_PNM: {
      // Two and sixteen bits become eight.
      const int d = p.pnm.depth;
      return raster(d) + (d == 2 || d == 16 ? raster(8) : 0);
    }
    case IFF_JFIF_JPEG: {
      const JpegLayout& j = p.jpeg;
      const long long picture = raster(j.components.size() == 1 ? 8 : 32);
      return picture + std::max<long long>(jpegWorkingBytes(j), j.commentBytes);
    }
    case IFF_PNG: {
      // The library reads every row (16-bit samples as 8) before the
      // picture is made; grey with alpha and colour become 32 bits.
      const int depth = std::min(p.pngDepth, 8);
      const int channels = p.pngType == 2 ? 3 : p.pngType == 4 ? 2 : p.pngType == 6 ? 4 : 1;
      const long long rows = h * ((w * depth * channels + 7) / 8 + 24);
      const bool palette = p.pngType == 3;
      const int mapped = p.pngPaletteColour ? 32 : 8;  // a palette removed
      long long picture = 0, held = 0;
      if (channels > 1 || p.pngTransparency) {
        picture = raster(32);
      } else if (depth == 1 && palette) {
        picture = raster(1) + raster(mapped);
        held = raster(mapped);
      } else {
        picture = raster(depth);
        held = picture;
        if (depth == 2) held += raster(palette ? mapped : 8);
        if (depth == 8 && palette && !p.pngPaletteColour) held += raster(8);
      }
      // The file read without its text chunks: a piece between each two.
      const long long shown = (long long)p.pngShown.size() * ByteSource::kPieceBytes;
      return std::max(shown + rows + picture, held);
    }
    case IFF_GIF: {
      // The screen and first frame given to the decoder, what the library
      // keeps of the frame, its indices, the picture and its copy when the
      // rows are interlaced; a palette then removed.
      const int d = p.gifDepth;
      const long long decoded = p.gifScreenBytes + p.gifFrameBytes + 1 + p.gifKeptBytes +
                                p.decodePixels + raster(d) * (p.gifInterlaced ? 2 : 1);
      const long long held = raster(d) + (d == 1   ? raster(p.gifHeldDepth)
                                          : d == 2 ? raster(32)
                                          : d == 8 ? raster(8)
                                                   : 0);
      return std::max(decoded, held);
    }
    case IFF_BMP: {
      const BmpHeader& b = p.bmp;
      const int bits = int(b.bits);
      if (!b.secondDecoder) {
        // The file, the picture (24 bits held in 32), one bit a pixel made
        // of its palette; a palette then removed.
        const int d = bits == 24 ? 32 : bits;
        const long long decoded = file + raster(d) + (bits == 1 ? raster(1) : 0);
        const long long held = raster(d) + (bits == 2 ? raster(32) : bits == 8 ? raster(8) : 0);
        return std::max(decoded, held);
      }
      if (b.runLength()) return raster(bits) + (bits == 8 ? raster(8) : 0);
      if (b.paletteRows) return raster(bits) + (bits <= 2 ? raster(32) : bits == 8 ? raster(8) : 0);
      // Qt's reader holds its own image beside the one made of it.
      const long long image = raster(bits == 1 ? 1 : bits <= 8 ? 8 : 32);
      const long long picture = raster(bits == 1 ? 1 : bits == 4 ? 4 : bits <= 8 ? 8 : 32);
      return image + picture + (bits == 8 ? raster(8) : 0);
    }
    default: {  // WebP: the file, the picture, the decoder's own planes
      const long long lossless = 4 * (w * h + 32 * w);
      return file + raster(32) + (p.webpLossless ? lossless : 64 * w) +
             (p.webpAlpha ? w * h + (p.webpAlphaLossless ? lossless : 0) : 0);
    }
  }
}

// The size of the picture the decoder makes for the page: the TIFF decoder
// turns a page a quarter as its orientation tag says.
QSize decodedSize(const Probe& p) {
  if (isTiffFormat(p.format) && !p.ownGrey16 && quarterTurn(p.tiff.orientation))
    return QSize(p.info.height, p.info.width);
  return QSize(p.info.width, p.info.height);
}

// The formats the control lists. Whatever else the decoder would take (JPEG
// 2000, its own serialised images, PAM, ...) is refused before any library
// reader sees it.
bool listedFormat(int format, const unsigned char* head) {
  if (isTiffFormat(format)) return true;
  switch (format) {
    case IFF_JFIF_JPEG:
    case IFF_PNG:
    case IFF_BMP:
    case IFF_GIF:
    case IFF_WEBP:
      return true;
    case IFF_PNM:
      return head[0] == 'P' && head[1] >= '1' && head[1] <= '6';
    default:
      return false;
  }
}

// The longest side the page may have: what the control holds, what JPEG
// holds for a JPEG, and for a page read to be stored what the store keeps
// at the depth the page loads as. Pages already stored (read from memory)
// keep the limit they were stored under.
long long sideLimit(const Probe& p, bool toStore) {
  long long limit = kMaxImageSide;
  if (p.format == IFF_JFIF_JPEG) limit = kMaxJpegSide;
  if (toStore) limit = std::min<long long>(limit, storedSideLimit(p.info.bitsPerPixel));
  return limit;
}

// toStore: the page is read from a file, to be stored.
int probe(const ByteSource& src, int page, Probe& p, bool toStore) {
  if (page < 0) return kImgErrInvParameter;
  const int index = page <= 1 ? 0 : page - 1;
  l_uint8 head[16] = {};
  if (src.size() <= 0 || !src.read(0, head, std::min<std::int64_t>(16, src.size()))) {
    return kImgErrFileFormat;
  }
  if (src.size() < 12) {
    // Too short for any image: a listed format's opening is a file cut short.
    int format = IFF_UNKNOWN;
    const bool known = findFileFormatBuffer(head, &format) == 0 && format != IFF_UNKNOWN;
    return known && listedFormat(format, head) ? kImgErrPrematureEof : kImgErrFileFormat;
  }
  int rc = kImgOk;
  if (findFileFormatBuffer(head, &p.format) != 0 || p.format == IFF_UNKNOWN) {
    p.format = IFF_UNKNOWN;
    p.extra = sniffExtraFormat(src);
    if (p.extra == ExtraFormat::None) return kImgErrFileFormat;
  } else if (!listedFormat(p.format, head)) {
    return kImgErrFileFormat;
  }
  if (p.extra != ExtraFormat::None) {
    if (index > 0) return kImgErrPageNotFound;
    ExtraHeader& header = p.extraHeader;
    rc = probeExtraFormat(src, p.extra, header);
    p.info = {1, header.width, header.height, header.bitsPerPixel, header.xResolution};
    p.dataShort = header.dataShort;
  } else if (isTiffFormat(p.format)) {
    rc = probeTiff(src, index, p);
  } else if (index > 0) {
    return kImgErrPageNotFound;
  } else if (p.format == IFF_GIF) {
    rc = probeGif(src, p);
  } else if (p.format == IFF_PNG) {
    rc = probePng(src, p);
  } else if (p.format == IFF_JFIF_JPEG) {
    rc = probeJpeg(src, p);
  } else if (p.format == IFF_PNM) {
    rc = probePnm(src, p);
  } else if (p.format == IFF_BMP) {
    rc = probeBmp(src, p);
  } else {
    rc = probeWebp(src, p);
  }
  if (rc != kImgOk) return rc;
  const FileInfo& i = p.info;
  if (i.width <= 0 || i.height <= 0) return kImgErrCompressedData;
  // Too many pixels to hold: the control answers as it does when memory
  // runs out. A side too long is no matter of memory: its own answer.
  if ((long long)i.width * i.height > kMaxImagePixels) return kImgErrNoMemory;
  if (std::max(i.width, i.height) > sideLimit(p, toStore)) return kImgErrInvRange;
  // All that the decoder and the conversion to a held depth hold at once.
  p.peakBytes = decodePeak(p, src, toStore);
  if (p.peakBytes > kMaxDecodeBytes) return kImgErrNoMemory;
  return p.dataShort ? kImgErrPrematureEof : kImgOk;
}

// True when the decoder's picture has the size the header check passed
// (turned as the decoder turns it). One of another size was read from the
// header apart from the check: nothing of its size was counted, and it is
// refused as damaged data.
bool asChecked(const PIX* pix, const Probe& p) {
  return QSize(pixGetWidth(pix), pixGetHeight(pix)) == decodedSize(p);
}

// A decode that could not have its picture's pixels answers as a picture
// too large does; one that failed otherwise refused its data.
int finish(PixPtr decoded, const PixelAllocationWatch& watch, ImageBuffer& out) {
  if (!decoded) return watch.failed() ? kImgErrNoMemory : kImgErrCompressedData;
  PixPtr held = toHeldDepth(std::move(decoded));
  if (!held) return kImgErrNoMemory;
  out = PixAccess::wrap(std::move(held));
  return kImgOk;
}

// Opens a path for reading; its size in bytes.
int openImageFile(const QString& path, FilePtr& fp, std::int64_t& size) {
  if (path.isEmpty()) return kImgErrInvFilename;
  const QFileInfo fi(path);
  if (!fi.exists()) return kImgErrFileNotFound;
  if (fi.isDir()) return kImgErrFileOpen;
  // A pipe or a device named like an image is never opened: reading it
  // could wait for ever.
  if (!fi.isFile()) return kImgErrFileNotFound;
  fp.reset(std::fopen(QFile::encodeName(path).constData(), "rb"));
  if (!fp) return kImgErrFileOpen;
  if (std::fseek(fp.get(), 0, SEEK_END) != 0) return kImgErrFileRead;
  size = std::ftell(fp.get());
  rewind(fp.get());
  if (size <= 0) return kImgErrFileFormat;
  return kImgOk;
}

// A TIFF page in strips (the first of `page`), read by the decoder, or by
// our own reader where it does not take the page's grey.
PixPtr decodeStripPage(const ByteSource& page, bool ownGrey16) {
  if (ownGrey16) return readTiffGrey16(page);
  const FilePtr stream = openStream(page);
  return PixPtr(stream ? pixReadStreamTiff(stream.get(), 0) : nullptr);
}

// Page `index` of a TIFF, read by the decoder from a view of the file that
// names the page's directory first (as checked: the chain the check walked);
// a tiled page from the same page in strips that its tiles make.
PixPtr decodeTiffPage(const ByteSource& file, const Probe& p, int index) {
  const ByteSource page = tiffPageSource(file, *p.tiffChain, index);
  if (!p.tiff.tiled) return decodeStripPage(page, p.ownGrey16);
  std::vector<std::uint32_t> strips;
  if (!readTilesIntoStrips(page, p.tiff, strips)) return nullptr;
  return decodeStripPage(stripCopySource(strips), p.ownGrey16);
}

// A GIF's screen and first frame, as the check found them, and its trailer.
PixPtr decodeGifFirstFrame(const ByteSource& file, const Probe& p) {
  std::vector<unsigned char> shown;
  try {
    shown.resize(size_t(p.gifScreenBytes + p.gifFrameBytes + 1));
  } catch (const std::bad_alloc&) {
    noteDecodeAllocationFailed();
    return nullptr;
  }
  if (!file.read(0, shown.data(), p.gifScreenBytes) ||
      !file.read(p.gifFrameAt, shown.data() + p.gifScreenBytes, p.gifFrameBytes)) {
    return nullptr;
  }
  shown.back() = 0x3B;
  PixPtr pix(pixReadMemGif(shown.data(), shown.size()));
  PIXCMAP* cmap = pix ? pixGetColormap(pix.get()) : nullptr;
  if (cmap && p.gifTransparent >= 0 && p.gifTransparent < pixcmapGetCount(cmap))
    pixcmapResetColor(cmap, p.gifTransparent, 255, 255, 255);
  return pix;
}

// A PNG whose text chunks the check found, read without them.
PixPtr decodePngShown(const ByteSource& file, Probe& p) {
  const ByteSource shown(file, std::move(p.pngShown));
  const FilePtr stream = openStream(shown);
  return PixPtr(stream ? pixReadStreamPng(stream.get()) : nullptr);
}

// A JPEG file larger than this (its data can be padded at will) is decoded
// from the file without keeping its bytes.
constexpr std::int64_t kMaxKeptJpegBytes = 64LL << 20;

// Checks and, when `out` is given, decodes one page of an open file: one
// file handle for both, so the file checked is the file read. A plain JPEG
// is read whole and decoded from memory as a stored page is, its bytes
// handed to `jpeg` when asked for. A JPEG whose Exif data says it is not
// stored upright is turned as it says, as the TIFF decoder turns a page by
// its orientation tag; its bytes are then not the picture loaded. Where the
// memory for the turn cannot be had, the picture is loaded as stored and
// info says so: the file is still read.
int readOpenFile(const QString& path, int page, FileInfo& info, ImageBuffer* out,
                 QByteArray* jpeg = nullptr) {
  quietLeptonica();
  if (page < 0) return kImgErrInvParameter;
  FilePtr fp;
  std::int64_t size = 0;
  if (const int rc = openImageFile(path, fp, size); rc != kImgOk) return rc;
  const ByteSource file(fp.get(), size);
  Probe p;
  if (const int rc = probe(file, page, p, true); rc != kImgOk) return rc;
  const unsigned orientation = p.format == IFF_JFIF_JPEG ? p.jpeg.orientation : 1;
  bool keptUnturned = false;
  if (out != nullptr) {
    const int index = page <= 1 ? 0 : page - 1;
    rewind(fp.get());
    const PixelAllocationWatch watch;
    PixPtr pix;
    if (p.extra != ExtraFormat::None) {
      if (const int rc = decodeExtraFormat(file, p.extra, pix); rc != kImgOk) return rc;
    } else if (isTiffFormat(p.format)) {
      pix = decodeTiffPage(file, p, index);
    } else if (p.format == IFF_GIF) {
      pix = decodeGifFirstFrame(file, p);
    } else if (!p.pngShown.empty()) {
      pix = decodePngShown(file, p);
    } else if (secondBmpDecoder(p)) {
      if (const int rc = decodeBmpSecond(file, p.bmp, pix); rc != kImgOk) return rc;
    } else if (p.format == IFF_JFIF_JPEG && jpeg != nullptr && size <= kMaxKeptJpegBytes &&
               !turnsPicture(orientation)) {
      QByteArray bytes;
      try {
        bytes = QByteArray(qsizetype(size), Qt::Uninitialized);
      } catch (const std::bad_alloc&) {
        return kImgErrNoMemory;  // Qt throws where it cannot allocate
      }
      if (std::fread(bytes.data(), 1, size_t(size), fp.get()) != size_t(size))
        return kImgErrFileRead;
      pix.reset(pixReadMem(reinterpret_cast<const l_uint8*>(bytes.constData()), size_t(size)));
      if (pix) *jpeg = std::move(bytes);
    } else {
      pix.reset(pixReadStream(fp.get(), 0));
    }
    if (pix && !asChecked(pix.get(), p)) {
      if (jpeg != nullptr) jpeg->clear();
      return kImgErrCompressedData;
    }
    if (pix) keptUnturned = !uprightPix(pix, orientation);
    if (const int rc = finish(std::move(pix), watch, *out); rc != kImgOk) {
      if (jpeg != nullptr) jpeg->clear();
      return rc;
    }
  }
  info = p.info;
  info.keptUnturned = keptUnturned;
  return kImgOk;
}

}  // namespace

int checkDecode(const QByteArray& bytes, int page, bool asFile, long long& peakBytes,
                QSize* loadedSize) {
  quietLeptonica();
  Probe p;
  const int rc =
      probe(ByteSource(reinterpret_cast<const l_uint8*>(bytes.constData()), bytes.size()), page, p,
            asFile);
  peakBytes = p.peakBytes;
  if (rc == kImgOk && loadedSize != nullptr) *loadedSize = decodedSize(p);
  return rc;
}

int readFileInfo(const QString& path, int page, FileInfo& info) {
  return readOpenFile(path, page, info, nullptr);
}

int loadFile(const QString& path, int page, ImageBuffer& out, FileInfo* info, QByteArray* jpeg) {
  FileInfo read;
  ImageBuffer loaded;
  QByteArray bytes;
  if (const int rc = readOpenFile(path, page, read, &loaded, jpeg ? &bytes : nullptr);
      rc != kImgOk) {
    return rc;
  }
  out = loaded;
  if (jpeg != nullptr) *jpeg = std::move(bytes);
  if (info != nullptr) *info = read;
  return kImgOk;
}

int loadMemory(const QByteArray& bytes, int page, ImageBuffer& out) {
  quietLeptonica();
  const auto* data = reinterpret_cast<const l_uint8*>(bytes.constData());
  const auto size = size_t(bytes.size());
  const ByteSource source(data, bytes.size());
  Probe p;
  if (const int rc = probe(source, page, p, false); rc != kImgOk) return rc;
  const int index = page <= 1 ? 0 : page - 1;
  const PixelAllocationWatch watch;
  PixPtr pix;
  if (p.extra != ExtraFormat::None) {
    if (const int rc = decodeExtraFormat(source, p.extra, pix); rc != kImgOk) return rc;
  } else if (isTiffFormat(p.format)) {
    pix = decodeTiffPage(source, p, index);
  } else if (p.format == IFF_GIF) {
    pix = decodeGifFirstFrame(source, p);
  } else if (!p.pngShown.empty()) {
    pix = decodePngShown(source, p);
  } else if (secondBmpDecoder(p)) {
    if (const int rc = decodeBmpSecond(source, p.bmp, pix); rc != kImgOk) return rc;
  } else {
    pix.reset(pixReadMem(data, size));
  }
  if (pix && !asChecked(pix.get(), p)) return kImgErrCompressedData;
  return finish(std::move(pix), watch, out);
}

int reductionToFit(int width, int height, QSize fit) {
  if (width <= 0 || height <= 0 || fit.width() <= 0 || fit.height() < 0) return 1;
  const double scale = fit.height() == 0
                           ? double(fit.width()) / width
                           : std::min(double(fit.width()) / width, double(fit.height()) / height);
  const double fittedWidth = std::ceil(width * scale);
  const double fittedHeight = std::ceil(height * scale);
  int reduction = 1;
  // The decoder rounds a reduced side up.
  while (reduction < 8 && std::ceil(double(width) / (reduction * 2)) >= fittedWidth &&
         std::ceil(double(height) / (reduction * 2)) >= fittedHeight) {
    reduction *= 2;
  }
  return reduction;
}

int loadMemory(const QByteArray& bytes, int page, ImageBuffer& out, QSize fit) {
  if (fit.isEmpty() && !(fit.width() > 0 && fit.height() == 0)) return loadMemory(bytes, page, out);
  quietLeptonica();
  const ByteSource source(reinterpret_cast<const l_uint8*>(bytes.constData()), bytes.size());
  Probe p;
  if (const int rc = probe(source, page, p, false); rc != kImgOk) return rc;
  const int reduction = reductionToFit(p.info.width, p.info.height, fit);
  if (p.format != IFF_JFIF_JPEG || p.extra != ExtraFormat::None || reduction == 1)
    return loadMemory(bytes, page, out);
  auto later = std::make_unique<DeferredDecode>();
  later->bytes = bytes;
  const auto* data = reinterpret_cast<const l_uint8*>(later->bytes.constData());
  later->preview.reset(pixReadMemJpeg(data, size_t(later->bytes.size()), 0, reduction, nullptr, 0));
  // The decoder rounds a reduced side up.
  const QSize reduced((p.info.width + reduction - 1) / reduction,
                      (p.info.height + reduction - 1) / reduction);
  if (later->preview &&
      QSize(pixGetWidth(later->preview.get()), pixGetHeight(later->preview.get())) != reduced)
    return kImgErrCompressedData;
  if (later->preview) later->preview = toHeldDepth(std::move(later->preview));
  const int depth = later->preview ? pixGetDepth(later->preview.get()) : 0;
  if (depth != 8 && depth != 32) return loadMemory(bytes, page, out);  // the full decode decides
  if (depth == 32) pixSetSpp(later->preview.get(), 3);
  later->width = p.info.width;
  later->height = p.info.height;
  l_int32 xres = 0, yres = 0;
  readResolutionMemJpeg(data, size_t(later->bytes.size()), &xres, &yres);
  later->xres = xres;
  later->yres = yres;
  ImageBuffer deferred = PixAccess::deferred(std::move(later));
  if (deferred.isNull()) return kImgErrNoMemory;
  out = deferred;
  return kImgOk;
}

}  // namespace imaging
