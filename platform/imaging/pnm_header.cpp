#include "platform/imaging/pnm_header.h"

#include <climits>

#include "platform/imaging/imaging_errors.h"

namespace imaging {

namespace {

// The C library's whitespace, which its number conversion skips.
bool isSpace(unsigned c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(unsigned c) { return c >= '0' && c <= '9'; }

class HeaderWalk {
 public:
  explicit HeaderWalk(const ByteSource& source) : source_(source) {}
  std::int64_t at = 2;  // after the magic number
  bool cut = false;     // the file ended inside the header

  bool peek(unsigned& c) {
    if (source_.u8(at, c)) return true;
    cut = true;
    return false;
  }
  void skipSpace() {
    unsigned c = 0;
    while (peek(c) && isSpace(c)) ++at;
  }
  // Lines that begin with '#', one right after the other, through their
  // line feed.
  bool skipComments() {
    unsigned c = 0;
    while (peek(c) && c == '#') {
      do {
        ++at;
        if (!peek(c)) return false;
      } while (c != '\n');
      ++at;
    }
    return !cut;
  }
  // Digits only, every one of them; false for none or a value past int.
  bool number(std::int64_t& value) {
    skipSpace();
    unsigned c = 0;
    value = 0;
    int digits = 0;
    while (peek(c) && isDigit(c)) {
      value = value * 10 + (c - '0');
      if (value > INT_MAX) return false;
      ++at;
      ++digits;
    }
    return digits > 0;
  }

 private:
  const ByteSource& source_;
};

int depthFor(int kind, int maxValue) {
  if (kind == 1 || kind == 4) return 1;
  if (kind == 3 || kind == 6) return maxValue == 255 || maxValue == 65535 ? 32 : 0;
  switch (maxValue) {
    case 3:
      return 2;
    case 15:
      return 4;
    case 255:
      return 8;
    case 65535:
      return 16;
    default:
      return 0;
  }
}

}  // namespace

int readPnmHeader(const ByteSource& src, PnmHeader& h) {
  unsigned char magic[2];
  if (!src.read(0, magic, 2) || magic[0] != 'P' || magic[1] < '1' || magic[1] > '6')
    return kImgErrCompressedData;
  h.kind = magic[1] - '0';
  HeaderWalk walk(src);
  unsigned c = 0;
  // A digit right after the kind would make another kind of it.
  if (!walk.peek(c)) return kImgErrPrematureEof;
  if (isDigit(c)) return kImgErrCompressedData;
  walk.skipSpace();
  if (!walk.skipComments()) return kImgErrPrematureEof;
  std::int64_t width = 0, height = 0;
  if (!walk.number(width)) return walk.cut ? kImgErrPrematureEof : kImgErrCompressedData;
  if (!walk.number(height)) return walk.cut ? kImgErrPrematureEof : kImgErrCompressedData;
  walk.skipSpace();
  if (h.kind == 1 || h.kind == 4) {
    if (walk.cut) return kImgErrPrematureEof;
    h.maxValue = 1;
  } else {
    // The maximum value: at most seven digits and one whitespace byte.
    int value = 0;
    int digits = 0;
    for (;;) {
      if (!walk.peek(c)) return kImgErrPrematureEof;
      ++walk.at;
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') break;
      if (!isDigit(c) || digits == 7) return kImgErrCompressedData;
      value = value * 10 + int(c - '0');
      ++digits;
    }
    if (digits == 0) return kImgErrCompressedData;
    h.maxValue = value;
  }
  h.depth = depthFor(h.kind, h.maxValue);
  if (h.depth == 0) return kImgErrCompressedData;
  h.width = width;
  h.height = height;
  h.sampleBytes = h.maxValue > 255 ? 2 : 1;
  h.dataStart = walk.at;
  return kImgOk;
}

}  // namespace imaging
