#include "platform/imaging/bmp_run_length.h"

#include <algorithm>
#include <vector>

#include "platform/imaging/bmp_palette_rows.h"
#include "platform/imaging/imaging_errors.h"

namespace imaging {

namespace {

// Reads the bytes of a file one at a time from a buffer of its own.
class ByteWalk {
 public:
  ByteWalk(const ByteSource& source, std::int64_t from) : source_(source), at_(from) {}
  bool next(unsigned& byte) {
    if (held_ == 0 && !fill()) return false;
    byte = buffer_[size_t(used_++)];
    --held_;
    return true;
  }

 private:
  bool fill() {
    const std::int64_t n =
        std::min<std::int64_t>(std::int64_t(buffer_.size()), source_.size() - at_);
    if (n <= 0 || !source_.read(at_, buffer_.data(), n)) return false;
    at_ += n;
    used_ = 0;
    held_ = n;
    return true;
  }
  const ByteSource& source_;
  std::int64_t at_;
  std::vector<unsigned char> buffer_ = std::vector<unsigned char>(size_t(1) << 16);
  std::int64_t used_ = 0;
  std::int64_t held_ = 0;
};

}  // namespace

bool walkRunLength(const ByteSource& source, const BmpHeader& h, PIX* out) {
  if (h.dataStart > source.size()) return false;
  ByteWalk walk(source, h.dataStart);
  const bool fourBits = h.compression == 2;
  l_uint32* data = out ? pixGetData(out) : nullptr;
  const int wpl = out ? pixGetWpl(out) : 0;
  std::int64_t x = 0, y = 0;  // y counts rows in the order stored
  const auto put = [&](unsigned index) {
    if (data != nullptr && x < h.width && y < h.height) {
      const std::int64_t row = h.topDown ? y : h.height - 1 - y;
      l_uint32* line = data + row * wpl;
      if (fourBits) {
        SET_DATA_QBIT(line, x, index);
      } else {
        SET_DATA_BYTE(line, x, index);
      }
    }
    ++x;
  };
  for (;;) {
    unsigned count = 0, value = 0;
    if (!walk.next(count)) return y > h.height - 1 || (y == h.height - 1 && x >= h.width);
    if (!walk.next(value)) return false;
    if (count > 0) {  // `count` pixels of one index, or of two alternating
      for (unsigned i = 0; i < count; ++i)
        put(fourBits ? (i % 2 == 0 ? value >> 4 : value & 0x0f) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      if (++y >= h.height) return true;
    } else if (value == 1) {  // end of bitmap
      return true;
    } else if (value == 2) {  // a jump
      unsigned dx = 0, dy = 0;
      if (!walk.next(dx) || !walk.next(dy)) return false;
      x += dx;
      y += dy;
      if (y >= h.height) return true;
    } else {  // `value` pixels as they are, padded to a whole 16-bit word
      const unsigned bytes = fourBits ? (value + 1) / 2 : value;
      unsigned byte = 0;
      for (unsigned i = 0; i < value; ++i) {
        if (!fourBits || i % 2 == 0) {
          if (!walk.next(byte)) return false;
        }
        put(fourBits ? (i % 2 == 0 ? byte >> 4 : byte & 0x0f) : byte);
      }
      if (bytes % 2 == 1 && !walk.next(byte)) return false;
    }
  }
}

int decodeRunLength(const ByteSource& source, const BmpHeader& h, PixPtr& out) {
  const int depth = h.compression == 2 ? 4 : 8;
  out.reset(pixCreate(int(h.width), int(h.height), depth));  // zeroed: entry 0
  if (!out) return kImgOk;
  // Every index a pixel may hold needs an entry: the table is padded.
  if (!setPaddedPalette(source, h, out.get()) || !walkRunLength(source, h, out.get())) {
    out.reset();
    return kImgErrPrematureEof;
  }
  pixSetResolution(out.get(), h.xResolution, h.yResolution);
  return kImgOk;
}

}  // namespace imaging
