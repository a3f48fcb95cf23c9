/*
 * Checks the packing and threshold functions on tiny hand-made frames, with no scanner or SANE
 * session involved. The expected bytes can be worked out by hand from the layout fields. Together
 * the cases cover padding, cut rows, the moving and copying overloads, 16-bit samples, refused
 * layouts and bit order.
 */
#include "platform/scanner/scan_page.h"

#include <gtest/gtest.h>

#include <cstring>

namespace scanner {
namespace {

TEST(ScanPage, PackDropsLinePaddingAndKeepsWholeRowsOnly) {
  RawFrame f;
  f.channels = 1;
  f.depth = 8;
  f.pixelsPerLine = 3;
  f.bytesPerLine = 5;                             // two bytes of padding a line
  f.data = {1, 2, 3, 0, 0, 4, 5, 6, 0, 0, 7, 8};  // the third row is cut short
  ScanPage page;
  ASSERT_TRUE(packFrame(f, page));
  EXPECT_EQ(page.format, PageFormat::Gray);
  EXPECT_EQ(page.width, 3);
  EXPECT_EQ(page.height, 2);
  EXPECT_EQ(page.bits, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(ScanPage, TakingOverTheBytesGivesTheSamePage) {
  RawFrame f;
  f.depth = 1;
  f.pixelsPerLine = 16;
  // 16 pixels fill 2 bytes exactly, so the moving overload can keep the buffer; 5 bytes make 2
  // rows and the fifth must go.
  f.bytesPerLine = 2;
  f.data = {0xF0, 0x0F, 0xAA, 0x55, 0x01};  // a stray byte past the last row
  ScanPage copied, taken;
  // The copy has to come first, as the move below takes the frame's bytes.
  ASSERT_TRUE(packFrame(f, copied));
  ASSERT_TRUE(packFrame(std::move(f), taken));
  EXPECT_EQ(taken.format, PageFormat::Mono);
  EXPECT_EQ(taken.height, 2);
  EXPECT_EQ(taken.bits, copied.bits);
  EXPECT_EQ(taken.bits, (std::vector<std::uint8_t>{0xF0, 0x0F, 0xAA, 0x55}));
}

TEST(ScanPage, SixteenBitAndImpossibleLayouts) {
  RawFrame f;
  f.channels = 3;
  f.depth = 16;
  f.pixelsPerLine = 1;
  f.bytesPerLine = 6;
  // Stored through memcpy in the machine's byte order, matching how the packer reads them. 0x0100
  // would give 0 if the low byte were kept.
  const std::uint16_t rgb[3] = {0xFF00, 0x8000, 0x0100};
  f.data.resize(6);
  std::memcpy(f.data.data(), rgb, 6);
  ScanPage page;
  ASSERT_TRUE(packFrame(f, page));
  EXPECT_EQ(page.bits, (std::vector<std::uint8_t>{0xFF, 0x80, 0x01}));

  f.bytesPerLine = 4;  // shorter than three 16-bit samples
  EXPECT_FALSE(packFrame(f, page));
  f.bytesPerLine = 6;
  // The layout is valid again, but without data there is no whole row to make a page of.
  f.data.clear();
  EXPECT_FALSE(packFrame(f, page));
}

TEST(ScanPage, MonoLastByteBeyondWidthIsWhiteAndThresholdMarksDarkAsOne) {
  RawFrame f;
  f.depth = 1;
  f.pixelsPerLine = 3;
  f.bytesPerLine = 1;
  f.data = {0xFF};
  ScanPage page;
  ASSERT_TRUE(packFrame(f, page));
  EXPECT_EQ(page.bits[0], 0xE0);

  ScanPage grey;
  grey.format = PageFormat::Gray;
  grey.width = 10;
  grey.height = 1;
  // 127 and 128 sit on either side of the threshold. Pixels 0, 1 and 4 to 7 are dark, giving
  // 11001111 = 0xCF; pixel 8 is dark and 9 is not, giving 0x80.
  grey.bits = {0, 127, 128, 255, 0, 0, 0, 0, 0, 255};
  const ScanPage mono = thresholdToMono(grey);
  EXPECT_EQ(mono.bytesPerLine(), 2);
  EXPECT_EQ(mono.bits, (std::vector<std::uint8_t>{0xCF, 0x80}));
}

}  // namespace
}  // namespace scanner
