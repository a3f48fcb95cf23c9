#include "platform/imaging/jpeg_layout.h"

#include <algorithm>
#include <cstring>

#include "platform/imaging/exif_orientation.h"
#include "platform/imaging/imaging_errors.h"

namespace imaging {

namespace {

constexpr unsigned kSos = 0xDA;
constexpr unsigned kEoi = 0xD9;
constexpr unsigned kCom = 0xFE;

// Markers that carry no length: start of image, restarts and TEM.
bool parameterless(unsigned marker) {
  return marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01;
}

bool restart(unsigned marker) { return marker >= 0xD0 && marker <= 0xD7; }

// Finds the next marker from `at` as the decoder finds it in and between
// scans: a 0xFF, any 0xFF fill bytes after it, then a byte other than 0 (a
// coded 0xFF) and other than a restart marker (which carries nothing and
// ends no scan). `at` is left after the marker's code. False at the end.
class MarkerFinder {
 public:
  explicit MarkerFinder(const ByteSource& source) : source_(source) {}

  bool next(std::int64_t& at, unsigned& marker) {
    bool afterFF = false;
    while (at < source_.size()) {
      if (!fill(at)) return false;
      const unsigned char* p = buffer_.data() + (at - bufferAt_);
      const unsigned char* end = buffer_.data() + held_;
      if (!afterFF) {
        const void* ff = std::memchr(p, 0xFF, size_t(end - p));
        if (ff == nullptr) {
          at = bufferAt_ + held_;
          continue;
        }
        p = static_cast<const unsigned char*>(ff) + 1;
        afterFF = true;
      }
      while (p < end && *p == 0xFF) ++p;
      at = bufferAt_ + (p - buffer_.data());
      if (p == end) continue;  // the byte after the fill is in the next chunk
      const unsigned code = *p;
      ++at;
      afterFF = false;
      if (code == 0 || restart(code)) continue;
      marker = code;
      return true;
    }
    return false;
  }

 private:
  bool fill(std::int64_t at) {
    if (at >= bufferAt_ && at < bufferAt_ + held_) return true;
    held_ = std::min<std::int64_t>(std::int64_t(buffer_.size()), source_.size() - at);
    if (held_ <= 0 || !source_.read(at, buffer_.data(), held_)) {
      held_ = 0;
      return false;
    }
    bufferAt_ = at;
    return true;
  }

  const ByteSource& source_;
  std::vector<unsigned char> buffer_ = std::vector<unsigned char>(size_t(1) << 16);
  std::int64_t bufferAt_ = 0;
  std::int64_t held_ = 0;
};

const JpegComponent* componentWithId(const JpegLayout& layout, unsigned id) {
  for (const JpegComponent& c : layout.components)
    if (c.id == id) return &c;
  return nullptr;
}

// One scan header at `at` (its length field): counts the scan and the
// blocks of its components. False when it cannot be read.
bool countScan(const ByteSource& src, std::int64_t at, JpegLayout& layout, unsigned& length,
               int& inScan) {
  unsigned n = 0;
  if (!src.u16(at, true, length) || !src.u8(at + 2, n)) return false;
  inScan = int(n);
  ++layout.scans;
  for (unsigned i = 0; i < n; ++i) {
    unsigned id = 0;
    if (!src.u8(at + 3 + 2 * std::int64_t(i), id)) return false;
    // A component the frame lacks: the decoder stops at this scan.
    if (const JpegComponent* c = componentWithId(layout, id))
      layout.scanBlocks += jpegComponentBlocks(layout, *c);
  }
  return true;
}

// The scans after the first, up to the end-of-image marker or past the
// limits; segments between them are passed over by their lengths, as the
// decoder passes them.
void walkScans(const ByteSource& src, std::int64_t from, JpegLayout& layout) {
  MarkerFinder finder(src);
  std::int64_t at = from;
  unsigned marker = 0;
  while (!jpegScansTooMany(layout) && finder.next(at, marker)) {
    if (marker == kEoi) {
      layout.endMarker = true;
      return;
    }
    if (parameterless(marker)) continue;
    unsigned length = 0;
    if (marker == kSos) {
      int inScan = 0;
      if (!countScan(src, at, layout, length, inScan)) return;
    } else if (!src.u16(at, true, length)) {
      return;
    }
    at += length;
  }
}

}  // namespace

std::int64_t jpegComponentBlocks(const JpegLayout& layout, const JpegComponent& c) {
  int maxH = 1, maxV = 1;
  for (const JpegComponent& k : layout.components) {
    maxH = std::max(maxH, k.h);
    maxV = std::max(maxV, k.v);
  }
  // As the decoder sizes a component's coefficient array: its blocks,
  // rounded up to whole MCUs.
  const std::int64_t wide = (std::int64_t(layout.width) * c.h + 8 * maxH - 1) / (8 * maxH);
  const std::int64_t high = (std::int64_t(layout.height) * c.v + 8 * maxV - 1) / (8 * maxV);
  return (wide + c.h - 1) / c.h * c.h * ((high + c.v - 1) / c.v * c.v);
}

std::int64_t jpegPictureBlocks(const JpegLayout& layout) {
  std::int64_t blocks = 0;
  for (const JpegComponent& c : layout.components) blocks += jpegComponentBlocks(layout, c);
  return blocks;
}

bool jpegScansTooMany(const JpegLayout& layout) {
  return layout.scans > layout.maxScans ||
         layout.scanBlocks > kMaxJpegScanPasses * jpegPictureBlocks(layout);
}

std::int64_t jpegWorkingBytes(const JpegLayout& layout) {
  const std::int64_t coefficients = layout.wholeCoefficients ? jpegPictureBlocks(layout) * 128 : 0;
  const std::int64_t rows =
      64 * (std::int64_t(layout.width) + 64) * std::int64_t(layout.components.size());
  return coefficients + rows;
}

bool jpegDataTooShort(const JpegLayout& layout, std::int64_t dataBytes) {
  const std::int64_t blocks =
      (std::int64_t(layout.width) + 7) / 8 * ((std::int64_t(layout.height) + 7) / 8);
  return !layout.arithmetic && dataBytes < blocks / 128;
}

int readJpegLayout(const ByteSource& src, JpegLayout& layout, int maxScans) {
  layout.maxScans = maxScans;
  std::int64_t at = 2;
  bool frame = false;
  bool exif = false;
  for (int guard = 0; guard < 10000; ++guard) {
    unsigned char m[2];
    if (!src.read(at, m, 2)) return kImgErrPrematureEof;
    if (m[0] != 0xFF) return kImgErrCompressedData;
    if (m[1] == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const unsigned marker = m[1];
    if (parameterless(marker)) {
      at += 2;
      continue;
    }
    unsigned length = 0;
    if (!src.u16(at + 2, true, length)) return kImgErrPrematureEof;
    if (length < 2) return kImgErrCompressedData;
    const bool sof =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof && !frame) {
      unsigned char s[6];
      if (!src.read(at + 4, s, 6)) return kImgErrPrematureEof;
      layout.height = (s[1] << 8) | s[2];
      layout.width = (s[3] << 8) | s[4];
      const int count = s[5];
      for (int i = 0; i < count; ++i) {
        unsigned char c[3];
        if (!src.read(at + 10 + 3 * i, c, 3)) return kImgErrPrematureEof;
        const int h = c[1] >> 4, v = c[1] & 15;
        // Sampling factors the decoder refuses.
        if (h < 1 || h > 4 || v < 1 || v > 4) return kImgErrCompressedData;
        layout.components.push_back({c[0], h, v});
      }
      if (layout.components.empty()) return kImgErrCompressedData;
      layout.arithmetic = marker >= 0xC9;
      layout.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
      frame = true;
    }
    // The first Exif data tells the orientation.
    if (marker == 0xE1 && !exif) {
      const unsigned orientation = exifOrientation(src, at + 4, std::int64_t(length) - 2);
      exif = orientation != 0;
      if (exif) layout.orientation = orientation;
    }
    if (marker == kCom) layout.commentBytes += length - 2 + 1;
    if (marker == kSos) {
      if (!frame) return kImgErrCompressedData;
      int inScan = 0;
      if (!countScan(src, at + 2, layout, length, inScan)) return kImgErrPrematureEof;
      layout.wholeCoefficients = layout.progressive || inScan < int(layout.components.size());
      layout.firstScanData = at + 2 + std::int64_t(length);
      walkScans(src, layout.firstScanData, layout);
      return kImgOk;
    }
    at += 2 + length;
  }
  return kImgErrCompressedData;
}

}  // namespace imaging
