#pragma once
// One scanned page as the scanner layer hands it on: packed rows, no padding.

#include <QString>
#include <cstdint>
#include <vector>

namespace scanner {

enum class PageFormat {
  Mono,  // 1 bit a pixel, most significant bit first, 1 = black
  Gray,  // 8 bits a pixel
  Rgb,   // 3 bytes a pixel, red first
};

struct ScanPage {
  PageFormat format = PageFormat::Gray;
  int width = 0;
  int height = 0;
  int dpi = 0;
  std::vector<std::uint8_t> bits;
  int bytesPerLine() const {
    return format == PageFormat::Mono   ? (width + 7) / 8
           : format == PageFormat::Gray ? width
                                        : 3 * width;
  }
};

// The raw frame layout a device reported, and the bytes it sent.
struct RawFrame {
  int channels = 1;  // 1 grey, 3 interleaved RGB
  int depth = 8;     // bits a sample: 1, 8 or 16
  int pixelsPerLine = 0;
  int bytesPerLine = 0;  // may exceed what the pixels need
  std::vector<std::uint8_t> data;
};

// Packs a grey or interleaved colour frame into a page. Only whole rows are
// taken; 16-bit samples keep their high byte; colour at 1 bit becomes 0/255.
// False when the layout is impossible (bytes per line too short).
bool packFrame(const RawFrame& frame, ScanPage& page);
// The same, taking over the frame's bytes when their rows need no change.
bool packFrame(RawFrame&& frame, ScanPage& page);

// Packs three single-colour frames (red, green, blue, each 1 channel) of
// one three-pass scan into a colour page. False when their sizes differ.
bool packPlanes(const RawFrame& red, const RawFrame& green, const RawFrame& blue, ScanPage& page);

// A grey page made black and white: below 128 is black.
ScanPage thresholdToMono(const ScanPage& grey);

}  // namespace scanner
