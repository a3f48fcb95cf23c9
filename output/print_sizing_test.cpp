/*
 * Checks both size calculations and the rounding beneath them with tables of inputs and expected
 * results. A nullopt in a row means the input must be refused. The comparison is between
 * optionals, so a missing size fails as surely as a wrong one.
 */
#include "output/print_sizing.h"

#include <gtest/gtest.h>

namespace {

using output::PrintSize;

struct Case {
  int areaW, areaH;
  int imageW, imageH;
  int top;  // printer-object mode only
  std::optional<PrintSize> expected;
};

TEST(PrintSizing, DeviceContextModeKeepsTheFormulaAndFitsWideResults) {
  // In the first row the height is fixed at 6600 and the width is 3300 / 1.04 = 3173.08, hence
  // 3173. The three square images must agree whatever their pixel count, since only the
  // proportions enter the formula.
  const Case cases[] = {
      {4800, 6600, 1000, 2000, 0, PrintSize{3173, 6600}},
      {4800, 6600, 2000, 1000, 0, PrintSize{4800, 2308}},
      // The formula gives 6346 x 6600, wider than the area: scaled to fit.
      {4800, 6600, 1500, 1500, 0, PrintSize{4800, 4992}},
      {4800, 6600, 1, 1, 0, PrintSize{4800, 4992}},
      {4800, 6600, 10000, 10000, 0, PrintSize{4800, 4992}},
      {0, 6600, 1000, 2000, 0, std::nullopt},
      {4800, 0, 1000, 2000, 0, std::nullopt},
      {4800, 6600, 0, 2000, 0, std::nullopt},
      {4800, 6600, 1000, 0, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    // The rows share one EXPECT line, so the trace is what tells which of them failed.
    SCOPED_TRACE(testing::Message()
                 << c.imageW << " x " << c.imageH << " on " << c.areaW << " x " << c.areaH);
    EXPECT_EQ(output::DeviceContextSize(c.areaW, c.areaH, c.imageW, c.imageH), c.expected);
  }
}

TEST(PrintSizing, PrinterObjectModeFitsBelowTheEmptyLine) {
  // The first and fourth rows differ only in `top`: 6226 fits the 6500 left below 100 but not the
  // 6100 left below 500. In the last row `top` equals the page height, which leaves no room and
  // must give no size.
  const Case cases[] = {
      {4800, 6600, 1000, 2000, 100, PrintSize{3113, 6226}},
      {4800, 6600, 2000, 1000, 100, PrintSize{4528, 2264}},
      {4800, 6600, 1500, 1500, 100, PrintSize{4528, 4528}},
      // 6226 high does not fit below a line ending at 500: 6100 high.
      {4800, 6600, 1000, 2000, 500, PrintSize{3050, 6100}},
      // Products past 32 bits.
      {48000, 66000, 100000, 200000, 0, PrintSize{31132, 62264}},
      {4800, 6600, 0, 2000, 100, std::nullopt},
      {4800, 6600, 1000, 0, 100, std::nullopt},
      {0, 6600, 1000, 2000, 100, std::nullopt},
      {4800, 6600, 1000, 2000, 6600, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.imageW << " x " << c.imageH << " top " << c.top);
    EXPECT_EQ(output::PrinterObjectSize(c.areaW, c.areaH, c.imageW, c.imageH, c.top), c.expected);
  }
}

TEST(PrintSizing, RoundsHalvesToEven) {
  // These halves are exact in binary, so they are true ties. 2.5 rules out rounding halves up, 3.5
  // rules out rounding them down, and -2.5 covers the negative side.
  const std::pair<double, long long> cases[] = {
      {2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.49, 2}, {2.51, 3}};
  for (const auto& [v, r] : cases) EXPECT_EQ(output::RoundEven(v), r) << v;
}

}  // namespace
