#include "platform/imaging/bmp_header.h"

#include <algorithm>

#include "platform/imaging/bmp_run_length.h"
#include "platform/imaging/image_buffer.h"
#include "platform/imaging/imaging_errors.h"

namespace imaging {

namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCore = 12;   // OS/2 1.x
constexpr std::uint32_t kOs2v2 = 64;  // OS/2 2.x
enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

bool validBits(unsigned bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
         bits == 32;
}

// Rounded as Leptonica rounds it, so that either decoder gives one answer.
int dotsPerInchOf(std::int32_t pixelsPerMetre) {
  return pixelsPerMetre > 0 ? int(pixelsPerMetre / 39.37 + 0.5) : 0;
}

// Chooses the decoder for the header's size, compression and depth; kImgOk
// when one of them reads it.
int chooseDecoder(BmpHeader& h) {
  const bool windows = h.headerSize == 40 || h.headerSize == 52 || h.headerSize == 56 ||
                       h.headerSize == 108 || h.headerSize == 124;
  if (h.headerSize == kCore) {
    h.secondDecoder = true;
    // Qt's reader takes the 16-bit sizes as signed; a size too large to
    // hold is answered as such.
    if ((h.width > 32767 || h.height > 32767) && dimensionsAllowed(h.width, h.height))
      return kImgErrNotSupported;
    if (h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 24) return kImgOk;
    return validBits(h.bits) ? kImgErrNotSupported : kImgErrCompressedData;
  }
  if (!windows && h.headerSize != kOs2v2) return kImgErrNotSupported;
  // OS/2 2.x numbers its compressions apart from 2 on: Huffman, RLE24.
  if (h.compression > kBitFields || (h.headerSize == kOs2v2 && h.compression == kBitFields))
    return kImgErrNotSupported;
  if (h.bits == 64) return kImgErrNotSupported;
  if (!validBits(h.bits)) return kImgErrCompressedData;
  switch (h.compression) {
    case kRle8:
      if (h.bits != 8) return kImgErrCompressedData;
      break;
    case kRle4:
      if (h.bits != 4) return kImgErrCompressedData;
      break;
    case kBitFields:
      if (h.bits != 16 && h.bits != 32) return kImgErrCompressedData;
      break;
    default:
      break;
  }
  const bool leptonicaHeader = h.headerSize == 40 || h.headerSize == 108 || h.headerSize == 124;
  // Leptonica takes 16 bits for grey; they are 5-5-5 colour.
  h.secondDecoder = !(leptonicaHeader && h.compression == kRgb && h.bits != 16);
  if (h.secondDecoder && h.bits == 2) return kImgErrNotSupported;  // Qt has no 2 bits
  return kImgOk;
}

}  // namespace

int readBmpHeader(const ByteSource& src, BmpHeader& h) {
  std::uint32_t dataAt = 0;
  if (!src.u32(10, false, dataAt) || !src.u32(14, false, h.headerSize))
    return kImgErrPrematureEof;
  unsigned planes = 0;
  std::uint32_t coloursUsed = 0;
  if (h.headerSize == kCore) {
    unsigned w = 0, rows = 0;
    if (!src.u16(18, false, w) || !src.u16(20, false, rows) || !src.u16(22, false, planes) ||
        !src.u16(24, false, h.bits))
      return kImgErrPrematureEof;
    h.width = w;
    h.height = rows;
  } else {
    std::uint32_t w = 0, rows = 0, xPels = 0, yPels = 0;
    if (h.headerSize < 40) return kImgErrNotSupported;
    if (!src.u32(18, false, w) || !src.u32(22, false, rows) || !src.u16(26, false, planes) ||
        !src.u16(28, false, h.bits) || !src.u32(30, false, h.compression) ||
        !src.u32(38, false, xPels) || !src.u32(42, false, yPels) ||
        !src.u32(46, false, coloursUsed))
      return kImgErrPrematureEof;
    h.width = std::int32_t(w);
    h.height = std::int32_t(rows);
    h.topDown = h.height < 0;
    if (h.topDown) h.height = -h.height;
    h.xResolution = dotsPerInchOf(std::int32_t(xPels));
    h.yResolution = dotsPerInchOf(std::int32_t(yPels));
  }
  if (const int rc = chooseDecoder(h); rc != kImgOk) return rc;
  // A palette shorter than the depth allows: an index past it shows black,
  // as in the kinds the second decoder reads, where Leptonica would refuse
  // the file.
  if (!h.secondDecoder && h.bits <= 8 && coloursUsed != 0 && coloursUsed < (1u << h.bits)) {
    h.secondDecoder = true;
    h.paletteRows = true;
  }
  if (h.width <= 0 || h.height <= 0 || !dimensionsAllowed(h.width, h.height)) return kImgOk;

  const std::int64_t row = (h.width * h.bits + 31) / 32 * 4;
  if (!h.secondDecoder) {
    h.dataShort = std::int64_t(dataAt) > src.size() || src.size() - dataAt < row * h.height;
    return kImgOk;
  }
  if (planes != 1) return kImgErrCompressedData;
  // What comes before the pixels: the header, the masks a Windows 3 header
  // keeps after itself, the palette.
  if (h.bits <= 8) {
    h.paletteEntries = coloursUsed != 0 ? int(std::min<std::uint32_t>(coloursUsed, 257))
                                        : 1 << h.bits;
    if (h.paletteEntries > 256) return kImgErrCompressedData;
  }
  const std::int64_t masks = h.headerSize == 40 && h.compression == kBitFields ? 12 : 0;
  const std::int64_t palette = std::int64_t(h.paletteEntries) * (h.headerSize == kCore ? 3 : 4);
  const std::int64_t before = kFileHeaderBytes + h.headerSize + masks + palette;
  if (before > src.size()) {
    h.dataShort = true;
    return kImgOk;
  }
  // A data offset that points into the header or palette is passed over.
  h.dataStart = std::max<std::int64_t>(dataAt, before);
  if (h.runLength()) {
    h.dataShort = !walkRunLength(src, h, nullptr);
  } else {
    h.dataShort = h.dataStart > src.size() || src.size() - h.dataStart < row * h.height;
  }
  return kImgOk;
}

}  // namespace imaging
