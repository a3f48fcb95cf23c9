#pragma once
// Private to the imaging library: what a JPEG file's markers tell before
// anything is decoded: the frame (size, components and their sampling),
// whether the decoder keeps every coefficient of the picture (a progressive
// frame, or a first scan that leaves components out), the Exif orientation,
// and, walked as the decoder walks them, all the scans of the file: how
// many, and how many blocks they pass over together. Each scan costs the
// decoder a pass over the blocks of its components, and a file may repeat
// a scan at will; the header check bounds both.

#include <cstdint>
#include <vector>

#include "platform/imaging/byte_source.h"

namespace imaging {

// The most scans a JPEG file may have, as libjpeg-turbo's own hardened
// decoders allow (its fuzzers stop at 100); a progressive file of the
// usual scripts has 6 to 10. A TIFF page's JPEG strips have their own
// decoder's limit (tiff_jpeg_strips.h).
inline constexpr int kMaxJpegScans = 100;
// The most passes the scans may make over the picture's blocks together,
// counted per block: the usual scripts make about 5 (colour) or 6 (grey).
inline constexpr int kMaxJpegScanPasses = 32;

struct JpegComponent {
  unsigned id = 0;
  int h = 1;  // sampling factors, 1-4
  int v = 1;
};

struct JpegLayout {
  int width = 0;
  int height = 0;
  std::vector<JpegComponent> components;
  bool arithmetic = false;
  bool progressive = false;
  // The decoder holds the coefficients of the whole picture.
  bool wholeCoefficients = false;
  unsigned orientation = 1;  // Exif, 1 when not given
  // Bytes of the comment segments before the first scan (the decoder's
  // library reads each into memory after the picture).
  std::int64_t commentBytes = 0;
  std::int64_t firstScanData = 0;  // where the first scan's coded data begins
  int maxScans = kMaxJpegScans;    // the most scans its decoder reads
  int scans = 0;
  std::int64_t scanBlocks = 0;  // blocks all scans pass over, together
  bool endMarker = false;       // the end-of-image marker follows the scans
};

// Reads the markers up to the first scan and walks the scans after it,
// stopping once they pass either limit (at most `maxScans` scans). kImgOk,
// kImgErrPrematureEof for a file cut before its first scan,
// kImgErrCompressedData for markers that do not make a JPEG.
int readJpegLayout(const ByteSource& source, JpegLayout& layout, int maxScans = kMaxJpegScans);

// The blocks of one component as the decoder lays them out (whole MCUs).
std::int64_t jpegComponentBlocks(const JpegLayout& layout, const JpegComponent& component);
// The blocks of all components.
std::int64_t jpegPictureBlocks(const JpegLayout& layout);
// True when the scans pass the limits above.
bool jpegScansTooMany(const JpegLayout& layout);
// What the decoder holds beside its picture: every coefficient (64 of two
// bytes a block) where it keeps them all, and rows of samples in its stages.
std::int64_t jpegWorkingBytes(const JpegLayout& layout);
// True when `dataBytes` from the first scan's data on cannot code the frame:
// Huffman coding spends at least one bit on every block of the
// full-resolution component, with sampling factors up to 4 at least one bit
// per 16 blocks of the image.
bool jpegDataTooShort(const JpegLayout& layout, std::int64_t dataBytes);

}  // namespace imaging
