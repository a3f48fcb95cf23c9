/*
 * Exercises ScanDevice end to end against SANE's test backend: open, configure, read pages, and
 * compare size, format, bytes and status. Cases that need the backend set up differently run in a
 * child process: the visible test writes the options through runWithConfig and names a DISABLED_
 * test, which adopts that configuration and does the scan. The child's checks reach the parent as
 * passed() and its output. Renaming a DISABLED_ test means changing the string that names it too.
 */
#include "platform/scanner/scan_device.h"

#include <gtest/gtest.h>

#include <QFile>

#include "platform/scanner/sane_session.h"
#include "platform/scanner/sane_test_config.h"

namespace scanner {
namespace {

// A full A4 sheet from the top left corner. Expected pixels are millimetres / 25.4 * dpi, so 210 x
// 297 mm at 100 dpi is about 827 x 1169.
ScanRequest a4(int pixelType, int bits, int dpi) {
  ScanRequest r;
  r.pixelType = pixelType;
  r.bits = bits;
  r.resolution = dpi;
  r.leftMm = 0;
  r.topMm = 0;
  r.widthMm = 210;
  r.heightMm = 297;
  return r;
}

// Scans one page with the given request; the status of the read.
ScanResult scanOne(const ScanRequest& request, ScanPage& page) {
  // The session is declared before the device so that it is destroyed after it; the device needs
  // it for its whole life, also on the early return below.
  Session session;
  ScanDevice device;
  ScanResult r = device.open("test:0");
  if (!r.ok()) return r;
  device.configure(request);
  std::atomic<bool> cancel{false};
  // The status of the read is what the caller gets; endScan reports nothing and leaves it alone.
  r = device.readPage(page, cancel);
  device.endScan();
  return r;
}

TEST(ScanDevice, PageFormatSizeAndResolutionFollowTheRequest) {
  struct Case {
    int pixelType, bits, dpi;
    PageFormat format;
    int width, height;
  } cases[] = {
      {0, 1, 100, PageFormat::Mono, 827, 1169},
      {1, 8, 75, PageFormat::Gray, 620, 877},
      {2, 24, 50, PageFormat::Rgb, 413, 584},
  };
  // The pixel type labels each failure. Sizes may be one pixel off through rounding, but the byte
  // count must match exactly: a 827 pixel black and white row takes (827 + 7) / 8 = 104 bytes.
  for (const Case& c : cases) {
    ScanPage page;
    ASSERT_TRUE(scanOne(a4(c.pixelType, c.bits, c.dpi), page).ok()) << c.pixelType;
    EXPECT_EQ(page.format, c.format) << c.pixelType;
    EXPECT_NEAR(page.width, c.width, 1) << c.pixelType;
    EXPECT_NEAR(page.height, c.height, 1) << c.pixelType;
    EXPECT_EQ(page.dpi, c.dpi);
    EXPECT_EQ(page.bits.size(), size_t(page.bytesPerLine()) * size_t(page.height));
  }
}

TEST(ScanDevice, BlackAndWhiteOneIsBlack) {
  for (const char* picture : {"Solid black", "Solid white"}) {
    // The child learns the byte to expect from its environment: eight black pixels are 255, eight
    // white ones 0.
    const auto child = sanetest::runWithConfig(
        "ScanDevice.DISABLED_FirstBytes", {{"test-picture", QString("\"%1\"").arg(picture)}}, false,
        {QString("EXPECT_BYTE=%1").arg(QByteArray(picture).contains("black") ? 255 : 0)});
    EXPECT_TRUE(child.passed()) << picture << child.output.toStdString();
  }
}

TEST(ScanDevice, DISABLED_FirstBytes) {
  sanetest::adoptParentConfig();
  ScanPage page;
  ASSERT_TRUE(scanOne(a4(0, 1, 30), page).ok());
  // Reads as 0 when the variable is not set, so run by hand without it this test expects a white
  // page.
  const int expected = qEnvironmentVariableIntValue("EXPECT_BYTE");
  EXPECT_EQ(page.bits[0], expected);
  EXPECT_EQ(page.bits[page.bits.size() / 2], expected);
}

TEST(ScanDevice, FeederGivesTenPagesThenNoDocs) {
  Session session;
  ScanDevice device;
  ASSERT_TRUE(device.open("test:1").ok());
  // A low resolution keeps the ten pages small.
  ScanRequest r = a4(1, 8, 25);
  r.feeder = true;
  device.configure(r);
  EXPECT_TRUE(device.usesFeeder());
  EXPECT_FALSE(device.hasDuplexSource());
  std::atomic<bool> cancel{false};
  int pages = 0;
  ScanResult result;
  // The bound is above the ten pages expected, so a feeder that does not run empty ends the loop
  // with 20 pages and fails the checks instead of hanging.
  for (int i = 0; i < 20; ++i) {
    ScanPage page;
    result = device.readPage(page, cancel);
    if (!result.ok()) break;
    ++pages;
  }
  EXPECT_EQ(pages, 10);
  EXPECT_EQ(result.status, ScanStatus::NoDocs);
}

TEST(ScanDevice, OddDeviceBehaviourStillGivesTheWholePage) {
  // Short reads, parameters that are only estimates before the scan, colour
  // in three passes, padded lines, and a hand scanner that does not know its
  // height.
  const QMap<QString, QString> cases[] = {
      {{"read-limit", "true"}, {"read-limit-size", "7"}},
      {{"fuzzy-parameters", "true"}},
      {{"three-pass", "true"}, {"three-pass-order", "GBR"}},
      {{"ppl-loss", "3"}},
      {{"hand-scanner", "true"}},
  };
  for (const auto& options : cases) {
    // Each set of options gets its own child, which runs the same whole-page check. The map is
    // sorted by key, so firstKey names the case in a failure, such as "read-limit" for the first
    // one.
    const auto child = sanetest::runWithConfig("ScanDevice.DISABLED_WholeColourPage", options);
    EXPECT_TRUE(child.passed()) << options.firstKey().toStdString() << "\n"
                                << child.output.toStdString();
  }
}

TEST(ScanDevice, DISABLED_WholeColourPage) {
  sanetest::adoptParentConfig();
  QFile conf(qEnvironmentVariable("SANE_CONFIG_DIR") + "/test.conf");
  // The child is not told which case it runs, so it looks in the configuration it was given. A
  // file that cannot be opened counts as no hand scanner, and the exact size checks apply.
  const bool hand = conf.open(QIODevice::ReadOnly) && conf.readAll().contains("hand-scanner true");
  ScanPage page;
  ASSERT_TRUE(scanOne(a4(2, 24, 40), page).ok());
  EXPECT_EQ(page.format, PageFormat::Rgb);
  // Three bytes a pixel and nothing more: padding left in a row or a cut last row would break this
  // equality.
  EXPECT_EQ(page.bits.size(), size_t(page.width) * 3 * size_t(page.height));
  if (hand) {  // a hand scanner has its own width and no height of its own
    EXPECT_GT(page.width, 0);
    EXPECT_GT(page.height, 0);
  } else {
    // A4 at 40 dpi: 210 / 25.4 * 40 is about 331 and 297 / 25.4 * 40 about 468.
    EXPECT_NEAR(page.width, 331, 4);
    EXPECT_NEAR(page.height, 468, 1);
  }
  // The colour pattern has colour in it: the three channels differ somewhere.
  bool colour = false;
  // Steps one pixel at a time and stops at the first that is not grey. A page with three equal
  // channels would mean that the planes or samples were mixed up or copied.
  for (size_t i = 0; i + 2 < page.bits.size() && !colour; i += 3) {
    colour = page.bits[i] != page.bits[i + 1] || page.bits[i + 1] != page.bits[i + 2];
  }
  EXPECT_TRUE(colour);
}

TEST(ScanDevice, PageAboveThePixelLimitIsRefused) {
  ScanRequest r = a4(1, 8, 100);
  r.maxPixels = 500'000;  // an A4 page at 100 dpi has about 970,000
  ScanPage page;
  EXPECT_EQ(scanOne(r, page).status, ScanStatus::TooLarge);
  // The hand scanner has no height to multiply out beforehand, so its refusal has to come from the
  // rows as they are read.
  const auto child = sanetest::runWithConfig("ScanDevice.DISABLED_HandScannerPastTheLimit",
                                             {{"hand-scanner", "true"}});
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
}

TEST(ScanDevice, DISABLED_HandScannerPastTheLimit) {
  sanetest::adoptParentConfig();
  ScanRequest r = a4(1, 8, 100);
  r.maxPixels = 100'000;
  ScanPage page;
  EXPECT_EQ(scanOne(r, page).status, ScanStatus::TooLarge);
}

TEST(ScanDevice, UnknownDeviceIsNoSource) {
  Session session;
  ScanDevice device;
  // Two ways to have no device: a well-formed name that matches nothing, and one whose part before
  // the colon is a path. Neither may leave the device open.
  EXPECT_EQ(device.open("test:7").status, ScanStatus::NoSource);
  EXPECT_EQ(device.open("../x:0").status, ScanStatus::NoSource);
  EXPECT_FALSE(device.isOpen());
}

}  // namespace
}  // namespace scanner
