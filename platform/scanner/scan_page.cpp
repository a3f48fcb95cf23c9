/*
 * Turns the raw bytes of a scan into a ScanPage with tightly packed rows. Each packing function
 * first checks the layout, then counts the whole rows received, and only then fills the page;
 * wholeRows divides by bytesPerLine, so it relies on that check. Samples that need converting go
 * through sample(), the others are copied or moved. The dpi is not set by packing and stays the
 * caller's job.
 */
#include "platform/scanner/scan_page.h"

#include <algorithm>
#include <cstring>

namespace scanner {
namespace {

// Rounds up to whole bytes: 3 pixels of 3 channels at 1 bit are 9 bits, so 2 bytes. The product is
// 64-bit because a wide line could overflow an int.
int neededBytes(int pixels, int channels, int depth) {
  return int((std::int64_t(pixels) * channels * depth + 7) / 8);
}

// One sample as 8 bits. The index counts samples, not pixels, so interleaved colour has three per
// pixel. At 1 bit, index 10 reads bit 5 of byte 1, and a set bit becomes 255.
std::uint8_t sample(const std::uint8_t* row, int index, int depth) {
  switch (depth) {
    case 1:
      return (row[index / 8] >> (7 - index % 8)) & 1 ? 255 : 0;
    case 16: {
      // memcpy, since a row need not be aligned for 16-bit access; the value is taken in the
      // machine's own byte order.
      std::uint16_t v;
      std::memcpy(&v, row + 2 * index, 2);
      return std::uint8_t(v >> 8);
    }
    default:
      return row[index];
  }
}

bool validLayout(const RawFrame& f) {
  return f.pixelsPerLine > 0 && (f.depth == 1 || f.depth == 8 || f.depth == 16) &&
         (f.channels == 1 || f.channels == 3) &&
         f.bytesPerLine >= neededBytes(f.pixelsPerLine, f.channels, f.depth);
}

// Integer division drops a row cut short: 12 bytes at 5 a line are 2 rows.
int wholeRows(const RawFrame& f) { return int(f.data.size() / size_t(f.bytesPerLine)); }

}  // namespace

bool packFrame(const RawFrame& f, ScanPage& page) {
  if (!validLayout(f)) return false;
  page.width = f.pixelsPerLine;
  page.height = wholeRows(f);
  if (page.height <= 0) return false;
  const int out = f.channels == 3 ? 3 * page.width
                  : f.depth == 1  ? (page.width + 7) / 8
                                  : page.width;
  page.format = f.channels == 3 ? PageFormat::Rgb
                : f.depth == 1  ? PageFormat::Mono
                                : PageFormat::Gray;
  page.bits.assign(size_t(out) * size_t(page.height), 0);
  // Colour at 1 bit cannot be copied, as the page format wants a whole byte for each sample.
  const bool direct = f.depth == 8 || (f.depth == 1 && f.channels == 1);
  for (int y = 0; y < page.height; ++y) {
    const std::uint8_t* row = f.data.data() + size_t(y) * size_t(f.bytesPerLine);
    std::uint8_t* dst = page.bits.data() + size_t(y) * size_t(out);
    if (direct) {
      std::memcpy(dst, row, size_t(out));
      // Bits past the width in the last byte stay white.
      if (page.format == PageFormat::Mono && page.width % 8) {
        // For width 3 the mask is 0xFF shifted by 5 and cut to a byte, 0xE0, which keeps the top
        // three bits.
        dst[out - 1] &= std::uint8_t(0xFF << (8 - page.width % 8));
      }
    } else {
      for (int i = 0; i < out; ++i) dst[i] = sample(row, i, f.depth);
    }
  }
  return true;
}

bool packFrame(RawFrame&& f, ScanPage& page) {
  // The bytes can be taken over when rows have no padding and no bits to clear, which for 1 bit
  // means a width divisible by 8. Anything else, including a bad layout or no whole row, goes to
  // the copying version, which converts or refuses it.
  const bool asIs = validLayout(f) && (f.depth == 8 || (f.depth == 1 && f.channels == 1)) &&
                    f.bytesPerLine == neededBytes(f.pixelsPerLine, f.channels, f.depth) &&
                    (f.depth != 1 || f.pixelsPerLine % 8 == 0) && wholeRows(f) > 0;
  if (!asIs) return packFrame(static_cast<const RawFrame&>(f), page);
  page.width = f.pixelsPerLine;
  page.height = wholeRows(f);
  page.format = f.channels == 3 ? PageFormat::Rgb
                : f.depth == 1  ? PageFormat::Mono
                                : PageFormat::Gray;
  // Cuts off a partial last row so that the page holds exactly its height in rows. The height had
  // to be counted before the move empties the data.
  f.data.resize(size_t(f.bytesPerLine) * size_t(page.height));
  page.bits = std::move(f.data);
  return true;
}

bool packPlanes(const RawFrame& r, const RawFrame& g, const RawFrame& b, ScanPage& page) {
  for (const RawFrame* f : {&r, &g, &b}) {
    if (!validLayout(*f) || f->channels != 1) return false;
  }
  // Only the widths must agree. Heights are cut to the shortest plane, and depth and line padding
  // may differ because each plane is read by its own layout.
  if (g.pixelsPerLine != r.pixelsPerLine || b.pixelsPerLine != r.pixelsPerLine) return false;
  const int rows = std::min({wholeRows(r), wholeRows(g), wholeRows(b)});
  if (rows <= 0) return false;
  page.format = PageFormat::Rgb;
  page.width = r.pixelsPerLine;
  page.height = rows;
  page.bits.assign(size_t(3) * size_t(page.width) * size_t(rows), 0);
  for (int y = 0; y < rows; ++y) {
    std::uint8_t* dst = page.bits.data() + size_t(y) * size_t(3 * page.width);
    const RawFrame* planes[3] = {&r, &g, &b};
    for (int c = 0; c < 3; ++c) {
      const std::uint8_t* row =
          planes[c]->data.data() + size_t(y) * size_t(planes[c]->bytesPerLine);
      // Plane c fills every third byte: pixel 2 of green (c = 1) lands in byte 7.
      for (int x = 0; x < page.width; ++x) dst[3 * x + c] = sample(row, x, planes[c]->depth);
    }
  }
  return true;
}

// The input must be in Gray format, one byte a pixel without padding; this is not checked here.
ScanPage thresholdToMono(const ScanPage& grey) {
  ScanPage mono;
  mono.format = PageFormat::Mono;
  mono.width = grey.width;
  mono.height = grey.height;
  mono.dpi = grey.dpi;
  const int out = mono.bytesPerLine();
  mono.bits.assign(size_t(out) * size_t(grey.height), 0);
  for (int y = 0; y < grey.height; ++y) {
    const std::uint8_t* row = grey.bits.data() + size_t(y) * size_t(grey.width);
    std::uint8_t* dst = mono.bits.data() + size_t(y) * size_t(out);
    for (int x = 0; x < grey.width; ++x) {
      // The page starts all zero, which is white, so only dark pixels are written. Pixel 9 sets
      // 0x40 in byte 1.
      if (row[x] < 128) dst[x / 8] |= std::uint8_t(0x80 >> (x % 8));
    }
  }
  return mono;
}

}  // namespace scanner
