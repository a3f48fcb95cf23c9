// Draws the searching window's clip: a magnifying glass circling over a page,
// 29 frames of 80 x 50 pixels at 6 frames a second, written as an animated
// GIF that loops. Run at build time: make_search_clip <output file>.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 80;
constexpr int kHeight = 50;
constexpr int kFrames = 29;
constexpr int kDelay = 17;  // hundredths of a second: about 6 frames a second

// Palette of 16 colours; index 0 is transparent.
constexpr unsigned char kPalette[16][3] = {
    {192, 192, 192}, {255, 255, 255}, {96, 96, 96},   {0, 0, 0},
    {40, 80, 160},   {170, 200, 235}, {120, 72, 32},  {210, 210, 210},
    {0, 0, 0},       {0, 0, 0},       {0, 0, 0},      {0, 0, 0},
    {0, 0, 0},       {0, 0, 0},       {0, 0, 0},      {0, 0, 0}};

using Frame = std::vector<unsigned char>;

void drawPage(Frame& f) {
  for (int y = 4; y < 46; ++y)
    for (int x = 22; x < 58; ++x) f[y * kWidth + x] = (x == 22 || x == 57 || y == 4 || y == 45) ? 2 : 1;
  for (int line = 0; line < 8; ++line) {
    const int y = 9 + line * 4;
    const int end = 52 - (line * 7) % 13;
    for (int x = 27; x < end; ++x) f[y * kWidth + x] = 7;
  }
}

void drawGlass(Frame& f, double cx, double cy) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const double d = std::hypot(x - cx, y - cy);
      unsigned char& p = f[y * kWidth + x];
      if (d < 7.0)
        p = p == 7 ? 2 : 5;  // the lens: page lines show darker
      else if (d < 9.0)
        p = 4;
    }
  // The handle, down and to the right.
  for (int i = 0; i < 9; ++i)
    for (int w = -1; w <= 1; ++w) {
      const int x = int(std::lround(cx + 6.5 + i * 0.8 + w * 0.5));
      const int y = int(std::lround(cy + 6.5 + i * 0.8 - w * 0.5));
      if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) f[y * kWidth + x] = 6;
    }
}

class BitWriter {
 public:
  void put(unsigned code, int width) {
    acc_ |= std::uint32_t(code) << bits_;
    bits_ += width;
    while (bits_ >= 8) {
      bytes_.push_back(static_cast<unsigned char>(acc_ & 0xFF));
      acc_ >>= 8;
      bits_ -= 8;
    }
  }
  std::vector<unsigned char> finish() {
    if (bits_ > 0) bytes_.push_back(static_cast<unsigned char>(acc_ & 0xFF));
    return bytes_;
  }

 private:
  std::vector<unsigned char> bytes_;
  std::uint32_t acc_ = 0;
  int bits_ = 0;
};

// Image data without real compression: every pixel is a literal code, and a
// clear code comes before the decoder's table would widen its codes.
std::vector<unsigned char> encode(const Frame& f) {
  constexpr unsigned kClear = 16;
  constexpr unsigned kEnd = 17;
  constexpr int kWidthBits = 5;
  BitWriter out;
  int run = 0;
  for (unsigned char p : f) {
    if (run == 0) out.put(kClear, kWidthBits);
    out.put(p, kWidthBits);
    if (++run == 12) run = 0;
  }
  out.put(kEnd, kWidthBits);
  return out.finish();
}

void put16(std::FILE* file, int v) {
  std::fputc(v & 0xFF, file);
  std::fputc((v >> 8) & 0xFF, file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_search_clip <output.gif>\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (!file) {
    std::perror(argv[1]);
    return 1;
  }
  std::fwrite("GIF89a", 1, 6, file);
  put16(file, kWidth);
  put16(file, kHeight);
  std::fputc(0xF3, file);  // global palette of 16 colours
  std::fputc(0, file);
  std::fputc(0, file);
  std::fwrite(kPalette, 1, sizeof kPalette, file);
  // Loop for ever.
  const unsigned char loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E',
                                '2',  '.',  '0',  0x03, 0x01, 0x00, 0x00, 0x00};
  std::fwrite(loop, 1, sizeof loop, file);
  const double pi = std::acos(-1.0);
  for (int n = 0; n < kFrames; ++n) {
    Frame f(kWidth * kHeight, 0);
    drawPage(f);
    const double a = 2 * pi * n / kFrames;
    drawGlass(f, 38 + 11 * std::cos(a), 22 + 9 * std::sin(a));
    const unsigned char control[] = {0x21, 0xF9, 0x04, 0x09, kDelay, 0x00, 0x00, 0x00};
    std::fwrite(control, 1, sizeof control, file);  // restore background, transparent 0
    std::fputc(0x2C, file);
    put16(file, 0);
    put16(file, 0);
    put16(file, kWidth);
    put16(file, kHeight);
    std::fputc(0, file);
    std::fputc(4, file);  // minimum code size
    const std::vector<unsigned char> data = encode(f);
    for (std::size_t i = 0; i < data.size(); i += 255) {
      const std::size_t n = std::min<std::size_t>(255, data.size() - i);
      std::fputc(int(n), file);
      std::fwrite(data.data() + i, 1, n, file);
    }
    std::fputc(0, file);
  }
  std::fputc(0x3B, file);
  return std::fclose(file) == 0 ? 0 : 1;
}
