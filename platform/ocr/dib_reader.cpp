/*
 * Turns a packed bitmap in a memory block into a Leptonica image for recognition. The header is
 * decoded byte by byte and checked first, then the colour table is reduced to grey values, and the
 * rows are copied top to bottom whatever their stored order. One-bit pages get their polarity
 * settled after the copy. A refusal comes back as a PageImage with a null pix and a reason, not as
 * an exception.
 */
#include "platform/ocr/dib_reader.h"

#include <leptonica/allheaders.h>

#include <array>
#include <cmath>
#include <cstdlib>

#include "platform/imaging/global_memory.h"

namespace trovocr {

void PixDeleter::operator()(Pix* pix) const { pixDestroy(&pix); }

namespace {

// Assembles the little-endian value from single bytes, so neither alignment nor the host's byte
// order matters: 28 00 00 00 in hex gives 40.
std::int32_t field32(const unsigned char* at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | at[i];
  return static_cast<std::int32_t>(v);
}

int field16(const unsigned char* at) { return at[0] | (at[1] << 8); }

PageImage refuse(std::string why) {
  PageImage page;
  page.error = std::move(why);
  return page;
}

// For example, 11811 pixels per metre gives 299.9994, rounded to 300. A zero or implausible value
// falls back to 300.
int dpiFrom(std::int32_t pixelsPerMetre) {
  const long dpi = std::lround(double(pixelsPerMetre) * 0.0254);
  return dpi >= 10 && dpi <= 10000 ? int(dpi) : 300;
}

}  // namespace

PageImage readPackedDib(std::intptr_t handle) {
  if (handle == 0) return refuse("no bitmap");
  const std::size_t blockSize = imaging::GlobalSize(handle);
  // The header fields below are read from the first 40 bytes, so this check has to come before
  // them.
  if (blockSize < 40) return refuse("not a bitmap block");
  const auto* block = reinterpret_cast<const unsigned char*>(handle);

  const std::int32_t headerSize = field32(block);
  const std::int32_t width = field32(block + 4);
  const std::int32_t rawHeight = field32(block + 8);
  const int planes = field16(block + 12);
  const int bits = field16(block + 14);
  const std::int32_t compression = field32(block + 16);
  const std::uint32_t imageSize = static_cast<std::uint32_t>(field32(block + 20));
  const std::int32_t yPerMetre = field32(block + 28);
  const std::uint32_t coloursUsed = static_cast<std::uint32_t>(field32(block + 32));

  if (headerSize != 40) return refuse("bitmap header size is not 40");
  if (planes != 1 || compression != 0) return refuse("bitmap is compressed or has planes");
  if (bits != 1 && bits != 8 && bits != 24) return refuse("bitmap depth not 1, 8 or 24");
  if (rawHeight == INT32_MIN) return refuse("bitmap size out of range");
  const long long height = std::llabs(rawHeight);
  if (width <= 0 || height == 0 || width > kMaxPageSide || height > kMaxPageSide ||
      (long long)width * height > kMaxPagePixels) {
    return refuse("bitmap size out of range");
  }
  const std::uint32_t tableMax = bits == 24 ? 0 : (1u << bits);
  if (coloursUsed > tableMax) return refuse("bitmap colour table too long");
  const std::size_t colours = bits == 24 ? 0 : (coloursUsed == 0 ? tableMax : coloursUsed);
  // Rounds a row up to whole 32-bit words: 10 pixels at 24 bits are 240 bits, so 8 words or 32
  // bytes, of which 30 hold pixels.
  const std::size_t stride = ((std::size_t(width) * bits + 31) / 32) * 4;
  const std::size_t pixelBytes = stride * std::size_t(height);
  if (imageSize != 0 && imageSize < pixelBytes) return refuse("bitmap image size too small");
  // Bounds the table and row reads below. The limits on sides and pixel count have already kept
  // this sum small.
  if (40 + colours * 4 + pixelBytes > blockSize) return refuse("bitmap larger than its block");

  // Grey value of each table entry; entries past the table read as black.
  std::array<l_uint8, 256> grey{};
  const unsigned char* table = block + 40;
  for (std::size_t i = 0; i < colours; ++i) {
    const int b = table[4 * i], g = table[4 * i + 1], r = table[4 * i + 2];
    // The weights add up to 256, so the shift keeps white at 255; pure red becomes 76.
    grey[i] = static_cast<l_uint8>((r * 77 + g * 150 + b * 29) >> 8);
  }
  const unsigned char* rows = table + colours * 4;
  const bool topDown = rawHeight < 0;
  // Maps a row counted from the top to its place in the block. In a bottom-up bitmap of 3 rows,
  // row 0 is the stored row 2.
  auto sourceRow = [&](long long y) {
    return rows + stride * std::size_t(topDown ? y : height - 1 - y);
  };

  // Leptonica keeps colour pixels in 32-bit words, so 24-bit input is widened.
  const int depth = bits == 24 ? 32 : bits;
  PixPtr pix(pixCreate(width, int(height), depth));
  if (!pix) return refuse("out of memory for the page");
  l_uint32* data = pixGetData(pix.get());
  const int wpl = pixGetWpl(pix.get());
  for (long long y = 0; y < height; ++y) {
    const unsigned char* src = sourceRow(y);
    l_uint32* line = data + std::size_t(y) * wpl;
    if (bits == 1) {
      // Leptonica: 1 is black. Copy the bits, then invert where the table
      // says bit 1 is the lighter colour.
      for (std::int32_t x = 0; x < width; x += 8) {
        // The macro places the byte correctly inside Leptonica's 32-bit words on either byte
        // order, which a plain memory copy would not.
        SET_DATA_BYTE(line, x / 8, src[x / 8]);
      }
    } else if (bits == 8) {
      for (std::int32_t x = 0; x < width; ++x) SET_DATA_BYTE(line, x, grey[src[x]]);
    } else {
      for (std::int32_t x = 0; x < width; ++x) {
        composeRGBPixel(src[3 * x + 2], src[3 * x + 1], src[3 * x], line + x);
      }
    }
  }
  if (bits == 1) {
    // With a table of black then white, bit 1 is the lighter one and the page is inverted. A
    // one-entry table leaves grey[1] at 0, so nothing is inverted.
    if (grey[1] > grey[0]) pixInvert(pix.get(), pix.get());
    // Comes after the inversion, which can set the bits beyond the width; left set, they would
    // count as black.
    pixSetPadBits(pix.get(), 0);
  }
  const int dpi = dpiFrom(yPerMetre);
  pixSetResolution(pix.get(), dpi, dpi);
  PageImage page;
  page.pix = std::move(pix);
  page.dpi = dpi;
  return page;
}

}  // namespace trovocr
