#include "dbmaint/reorganize_clip.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace dbmaint::ReorganizeClip {
namespace {

constexpr int kWidth = 272;
constexpr int kHeight = 60;
constexpr int kFrames = 34;
constexpr int kDelayCs = 10;  // hundredths of a second per frame

// Palette indices.
enum : std::uint8_t { kBack, kFolder, kPage, kEdge };

void put16(QByteArray& out, int v) {
  out.append(char(v & 0xff));
  out.append(char((v >> 8) & 0xff));
}

// LZW data that never grows its codes past 9 bits: a clear code before the
// table would need a longer one, so every pixel is its own code.
QByteArray lzw(const std::vector<std::uint8_t>& pixels) {
  constexpr int kClear = 256;
  constexpr int kEnd = 257;
  QByteArray bits;
  std::uint32_t acc = 0;
  int count = 0;
  const auto putCode = [&](int code) {
    acc |= std::uint32_t(code) << count;
    count += 9;
    while (count >= 8) {
      bits.append(char(acc & 0xff));
      acc >>= 8;
      count -= 8;
    }
  };
  int sinceClear = 0;
  putCode(kClear);
  for (std::uint8_t p : pixels) {
    if (sinceClear == 250) {
      putCode(kClear);
      sinceClear = 0;
    }
    putCode(p);
    ++sinceClear;
  }
  putCode(kEnd);
  if (count > 0) bits.append(char(acc & 0xff));
  QByteArray blocks;
  blocks.append(char(8));  // minimum code size
  for (qsizetype at = 0; at < bits.size(); at += 255) {
    const QByteArray block = bits.mid(at, 255);
    blocks.append(char(block.size()));
    blocks.append(block);
  }
  blocks.append(char(0));
  return blocks;
}

void fill(std::vector<std::uint8_t>& px, int x0, int y0, int w, int h, std::uint8_t c) {
  for (int y = std::max(0, y0); y < std::min(kHeight, y0 + h); ++y)
    for (int x = std::max(0, x0); x < std::min(kWidth, x0 + w); ++x) px[size_t(y * kWidth + x)] = c;
}

// Two cabinets and a page on its way from the right one to the left one.
std::vector<std::uint8_t> frame(int n) {
  std::vector<std::uint8_t> px(size_t(kWidth * kHeight), kBack);
  fill(px, 8, 12, 44, 40, kEdge);
  fill(px, 10, 14, 40, 36, kFolder);
  fill(px, 220, 12, 44, 40, kEdge);
  fill(px, 222, 14, 40, 36, kFolder);
  const int x = 214 - n * (214 - 40) / (kFrames - 1);
  const int lift = (n * (kFrames - 1 - n)) / 14;  // an arc over the gap
  fill(px, x - 1, 19 - lift, 20, 26, kEdge);
  fill(px, x, 20 - lift, 18, 24, kPage);
  return px;
}

}  // namespace

QByteArray Bytes() {
  QByteArray gif("GIF89a");
  put16(gif, kWidth);
  put16(gif, kHeight);
  gif.append(char(0xf7));  // global table of 256 entries
  gif.append(char(0));
  gif.append(char(0));
  const std::array<std::array<std::uint8_t, 3>, 4> colours{
      {{0xf0, 0xf0, 0xf0}, {0xd8, 0xa8, 0x40}, {0xff, 0xff, 0xff}, {0x40, 0x40, 0x40}}};
  for (int i = 0; i < 256; ++i) {
    const auto& c = colours[size_t(i < 4 ? i : 0)];
    gif.append(char(c[0]));
    gif.append(char(c[1]));
    gif.append(char(c[2]));
  }
  // Loops without end.
  gif.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
  put16(gif, 0);
  gif.append(char(0));
  for (int n = 0; n < kFrames; ++n) {
    gif.append("\x21\xf9\x04\x00", 4);
    put16(gif, kDelayCs);
    gif.append(char(0));
    gif.append(char(0));
    gif.append(char(0x2c));
    put16(gif, 0);
    put16(gif, 0);
    put16(gif, kWidth);
    put16(gif, kHeight);
    gif.append(char(0));
    gif.append(lzw(frame(n)));
  }
  gif.append(char(0x3b));
  return gif;
}

}  // namespace dbmaint::ReorganizeClip
