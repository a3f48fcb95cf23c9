#include "platform/ui/twips.h"

#include <gtest/gtest.h>

namespace {

TEST(Twips, PerPixelFollowsTheResolution) {
  const struct {
    double dpi;
    double twipsPerPixel;
  } cases[] = {{96, 15}, {120, 12}, {144, 10}, {72, 20}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(ui::twipsPerPixel(c.dpi), c.twipsPerPixel) << c.dpi;
  }
  // A screen that reports no resolution is taken at 96 dpi.
  EXPECT_DOUBLE_EQ(ui::twipsPerPixel(0), 15);
}

TEST(Twips, ScreenConversionsAreInverse) {
  const double tppX = ui::twipsPerPixelX();
  const double tppY = ui::twipsPerPixelY();
  EXPECT_DOUBLE_EQ(tppX, 1440.0 / ui::screenDpiX());
  EXPECT_DOUBLE_EQ(ui::pixelsToTwipsX(10), 10 * tppX);
  EXPECT_DOUBLE_EQ(ui::pixelsToTwipsY(7), 7 * tppY);
  EXPECT_NEAR(ui::twipsToPixelsX(ui::pixelsToTwipsX(123.5)), 123.5, 1e-9);
  EXPECT_NEAR(ui::twipsToPixelsY(ui::pixelsToTwipsY(-40)), -40, 1e-9);
  // One inch of twips is one inch of pixels.
  EXPECT_NEAR(ui::twipsToPixelsX(1440), ui::screenDpiX(), 1e-9);
}

}  // namespace
