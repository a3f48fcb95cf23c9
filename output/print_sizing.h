#pragma once
// The size at which a page image is printed, for both kinds of print
// session. Each keeps its own proportions rule (the device-context mode
// makes the fitted side 1.04 times smaller, the printer-object mode both
// sides 1.06 times smaller), and a result that would reach past the
// printable area is scaled down, both sides by the smaller ratio, so no part
// of the page is cut off. Roundings are to the nearest integer, halves to
// even. No size when a side of the area or the image is 0 or less.

#include <optional>

namespace output {

struct PrintSize {
  int width = 0;
  int height = 0;
  bool operator==(const PrintSize&) const = default;
};

// Device-context mode: a printable area of HR x VR device pixels, an image
// of w x h pixels.
std::optional<PrintSize> DeviceContextSize(int HR, int VR, double w, double h);

// Printer-object mode: a page of PW x PH printer pixels, an image of W x H
// pixels, drawn from `top` (below the empty line) down.
std::optional<PrintSize> PrinterObjectSize(int PW, int PH, int W, int H, int top);

// Nearest integer, halves to even.
long long RoundEven(double value);

}  // namespace output
