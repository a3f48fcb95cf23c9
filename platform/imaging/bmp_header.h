#pragma once
// Private to the imaging library: the header of a BMP file, read for every
// kind common tools write: OS/2 1.x (12-byte header, 16-bit sizes, 3-byte
// palette entries), Windows 3 (40), its bit-field extensions (52, 56), OS/2
// 2.x (64) and Windows 4 and 5 (108, 124); uncompressed, bit fields and
// run-length (RLE8, RLE4). It tells which decoder reads the file: Leptonica
// reads the plain uncompressed Windows ones, the second decoder the others
// (bmp_second_decoder.h), also those whose palette is shorter than their
// depth allows (bmp_palette_rows.h). Whether the data can fill the announced size is
// checked here, before anything is decoded: Qt's reader leaves what a cut
// file lacks unwritten without a word.

#include <cstdint>

#include "platform/imaging/byte_source.h"

namespace imaging {

struct BmpHeader {
  std::uint32_t headerSize = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // rows, whichever way they run
  bool topDown = false;     // the first row stored is the top one
  unsigned bits = 0;        // bits per pixel as stored
  std::uint32_t compression = 0;
  bool runLength() const { return compression == 1 || compression == 2; }
  // Dots per inch from the header's pixels per metre; 0 when unknown.
  int xResolution = 0;
  int yResolution = 0;
  // Read by the second decoder (bmp_second_decoder.h), not Leptonica's.
  bool secondDecoder = false;
  // Uncompressed rows of a kind Leptonica reads, with fewer colours than the
  // depth allows: read by our own reader (bmp_palette_rows.h) instead.
  bool paletteRows = false;
  // Set for the second decoder, once the size passed: the palette's
  // entries, which follow the header, and where the pixels begin.
  int paletteEntries = 0;
  std::int64_t dataStart = 0;
  bool dataShort = false;  // the data cannot fill the size
};

// kImgOk, or the reason the file cannot be read: kImgErrPrematureEof for a
// header cut short, kImgErrCompressedData for one that contradicts itself
// (no planes, a compression its depth cannot have), kImgErrNotSupported for
// a kind no decoder here reads (JPEG or PNG inside, OS/2 Huffman, 64 bits).
// The data is looked at only for a size the control may hold.
int readBmpHeader(const ByteSource& source, BmpHeader& header);

}  // namespace imaging
