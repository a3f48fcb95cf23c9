/*
 * Turns an image's proportions into a print size under two separate rules. Each calculation
 * refuses unusable input, fills one side of the area, derives the other side, applies its divisor
 * and ends in FitInto. RoundEven does the rounding at each of these steps, so both rules treat
 * halves alike.
 */
#include "output/print_sizing.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>

namespace output {
namespace {

// Both sides scaled by the smaller ratio when either exceeds its room: the
// tight side takes the room exactly.
PrintSize FitInto(PrintSize size, int roomW, int roomH) {
  if (size.width <= roomW && size.height <= roomH) return size;
  const double byWidth = double(roomW) / size.width;
  const double byHeight = double(roomH) / size.height;
  // The ratios only pick the tight side; the other side is multiplied before dividing. For 6346 x
  // 6600 in 4800 x 6600 the width is tight, and 6600 * 4800 / 6346 gives 4992.
  if (byWidth <= byHeight) return {roomW, int(RoundEven(double(size.height) * roomW / size.width))};
  return {int(RoundEven(double(size.width) * roomH / size.height)), roomH};
}

}  // namespace

long long RoundEven(double value) {
  // nearbyint follows the thread's current rounding mode, so the mode is set for the call and then
  // put back for the caller.
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double r = std::nearbyint(value);
  std::fesetround(mode);
  return static_cast<long long>(r);
}

std::optional<PrintSize> DeviceContextSize(int HR, int VR, double w, double h) {
  // Written as !(w > 0) so that NaN is refused too.
  if (HR <= 0 || VR <= 0 || !(w > 0) || !(h > 0)) return std::nullopt;
  const float r = static_cast<float>(double(HR) / double(VR));
  PrintSize size;
  if (h < w) {
    size.width = HR;
    size.height = int(RoundEven((h / w) * VR * r / 1.04));
  } else {
    size.height = VR;
    size.width = int(RoundEven((w / h) * HR / r / 1.04));
  }
  if (size.width <= 0 || size.height <= 0) return std::nullopt;
  return FitInto(size, HR, VR);
}

std::optional<PrintSize> PrinterObjectSize(int PW, int PH, int W, int H, int top) {
  if (PW <= 0 || PH <= 0 || W <= 0 || H <= 0 || top < 0 || top >= PH) return std::nullopt;
  const std::int64_t hpw = std::int64_t(H) * PW;
  const std::int64_t phw = std::int64_t(PH) * W;
  PrintSize size;
  // Tests whether the height at full page width stays under the page. 1000 x 2000 on 4800 x 6600
  // would be 9600 high, so the height is fixed at 6600 and the width becomes 3300.
  if (double(hpw) / W < PH) {
    size.width = PW;
    size.height = int(RoundEven(double(hpw) / W));
  } else {
    size.height = PH;
    size.width = int(RoundEven(double(phw) / H));
  }
  size.width = int(RoundEven(size.width / 1.06));
  size.height = int(RoundEven(size.height / 1.06));
  if (size.width <= 0 || size.height <= 0) return std::nullopt;
  // The sizes above come from the whole page; `top` counts only here, as lost room.
  return FitInto(size, PW, PH - top);
}

}  // namespace output
