/*
 * Checks the scanner settings first as plain calculations and then on a real imaging control.
 * Tables of flag values run through the mode and box functions, and the hint rules are tried at
 * their limits. The control tests apply a choice and read the settings back, and one of them goes
 * on to scan a page. TestLog catches the log lines, so a missing line is tested as well as a
 * written one.
 */
#include "capture/scanner_options.h"
#include "capture/twain_version_log.h"

#include <gtest/gtest.h>

#include <QFile>

#include "foundations/test_log.h"
#include "platform/imaging/imaging_control.h"
#include "platform/scanner/default_source.h"

namespace capture {
namespace {

TEST(ScannerOptions, TwainFlagsChooseTheModes) {
  struct Case {
    int flags;
    bool native, standard, safe, skip, button;
  } cases[] = {
      {16, true, false, false, false, true},  {0, true, false, false, false, false},
      {8, true, false, false, true, true},    {26, true, true, false, true, true},
      {2, true, true, false, false, true},    {4, true, false, true, false, false},
      {1, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    // 26 is 16 + 8 + 2: standard driver, no probing and button mode, with native transfer because
    // bit 1 is clear.
    const TwainModes m = twainModes(c.flags);
    EXPECT_EQ(m.nativeTransfer, c.native) << c.flags;
    EXPECT_EQ(m.standardTwain, c.standard) << c.flags;
    EXPECT_EQ(m.safeMode, c.safe) << c.flags;
    EXPECT_EQ(m.skipInit, c.skip) << c.flags;
    EXPECT_EQ(m.buttonMode, c.button) << c.flags;
  }
}

TEST(ScannerOptions, SettingsBoxesShowTheBitsWithTheDriverBitInverted) {
  struct Case {
    int flags;
    bool boxes[5];
    bool selectionFree;
  } cases[] = {
      {16, {false, true, false, false, true}, true},
      {26, {false, false, false, true, true}, false},
      {0, {false, true, false, false, false}, true},
      {31, {true, false, true, true, true}, false},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(twainBoxChecked(c.flags, kTwainBoxTags[i]), c.boxes[i]) << c.flags << " box " << i;
    }
    // The way back must give the same number for each row. For 0 the driver box is the one ticked,
    // and it adds nothing because its bit is inverted.
    EXPECT_EQ(twainFlagsFromBoxes(c.boxes), c.flags);
    // Boxes 1 and 3 are the alternative driver and the skipped initialisation. In the rows with 26
    // and 31 the first is clear and the second ticked, so the selection box is not free.
    EXPECT_EQ(selectionDialogBoxFree(c.boxes[1], c.boxes[3]), c.selectionFree) << c.flags;
  }
}

TEST(ScannerOptions, TwainVersionIsSanesVersion) {
  TestLog log;
  LogTwainVersion();
  EXPECT_TRUE(log.text().startsWith("Twain file version = 1.")) << log.text().toStdString();
}

TEST(ScannerOptions, StoredIndexesOutsideTheirListTakeTheFirstEntry) {
  EXPECT_EQ(listIndexOrFirst(2, 3), 2);
  // The count itself is already outside, since the last valid index is 2.
  EXPECT_EQ(listIndexOrFirst(3, 3), 0);
  EXPECT_EQ(listIndexOrFirst(-1, 3), 0);
  EXPECT_EQ(listIndexOrFirst(-32768, 5), 0);
}

TEST(ScannerOptions, ScannerSoftwareLeavesEverythingToTheSource) {
  TestLog log;
  imaging::ImagingControl control;
  // Indexes and paper are valid here on purpose: they must be ignored when the scanner's own
  // software decides. The flags come to 4 + 3 = 7.
  applyScannerChoice(control, {true, true, true, 2, 1, {"A4", 2080, 2965}});
  EXPECT_EQ(control.ImgTwainFlags(), 7);
  EXPECT_TRUE(control.ImgTwainAutoFeed());
  EXPECT_TRUE(control.ImgTwainFeederEnabled());
  for (double v :
       {double(control.ImgTwainBits()), double(control.ImgTwainPixelType()),
        double(control.ImgTwainResolution()), control.ImgTwainFrameLeft(),
        control.ImgTwainFrameTop(), control.ImgTwainFrameWidth(), control.ImgTwainFrameHeight()}) {
    EXPECT_EQ(v, -1);
  }
  // The function returns before its log line in this case, as there are no own values to report.
  EXPECT_EQ(log.text(), "");
}

TEST(ScannerOptions, OwnSettingsScanAnA4PageAt300DpiBlackAndWhite) {
  // Removed so that a default source left from earlier does not decide which scanner the page
  // comes from.
  QFile::remove(scanner::defaultSourceFile());
  TestLog log;
  imaging::ImagingControl control;
  control.setImgRaiseErrors(false);
  applyScannerChoice(control, {false, false, false, 2, 0, builtInPaperFormats()[0]});
  // Without native transfer the base is 0, and only the 2 is added.
  EXPECT_EQ(control.ImgTwainFlags(), 2);
  EXPECT_EQ(control.ImgTwainPixelType(), 0);
  EXPECT_EQ(control.ImgTwainBits(), 1);
  EXPECT_EQ(control.ImgTwainResolution(), 300);
  EXPECT_NEAR(control.ImgTwainFrameWidth(), 11792, 1);
  EXPECT_NEAR(control.ImgTwainFrameHeight(), 16809, 1);
  EXPECT_EQ(control.ImgTwainPreset1(), 2000);
  EXPECT_EQ(control.ImgTwainPreset2(), 2000);
  EXPECT_EQ(log.text(), "Scan: 300 dpi, 1 bit color depth\r\n");

  // An index outside its list leaves the earlier value.
  applyScannerChoice(control, {false, false, false, 7, 9, builtInPaperFormats()[1]});
  // The indexes 7 and 9 are skipped, so 300 dpi and 1 bit remain from the first call, while the
  // frame does change to the new paper.
  EXPECT_EQ(control.ImgTwainResolution(), 300);
  EXPECT_EQ(control.ImgTwainBits(), 1);
  EXPECT_NEAR(control.ImgTwainFrameHeight(), 8390.6, 0.1);

  // The settings reach the scanner: an A4 page at 300 dpi in black and white.
  applyScannerChoice(control, {false, false, false, 2, 0, builtInPaperFormats()[0]});
  // The A4 choice was applied once more because the call before left the smaller frame in the
  // control.
  int pages = 0;
  QObject::connect(&control, &imaging::ImagingControl::PageDelivered, [&pages] { ++pages; });
  ASSERT_EQ(control.ImgTwainAcquire(), 0);
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(control.ImgBits(), 1);
  EXPECT_EQ(control.ImgXResolution(), 300);
  // The frame is 208 mm by 296.5 mm: 208 / 25.4 * 300 is about 2457 pixels, and 296.5 gives about
  // 3502. The 12 pixels, about 1 mm, leave room for the rounding of the scan area.
  EXPECT_NEAR(control.ImgWidth(), 2457, 12);
  EXPECT_NEAR(control.ImgHeight(), 3502, 12);
}

// The limits lie on both sides: 8 bits count as grey, 150 dpi is not yet too high, and hints 254
// lacks just bit 1. The pair -1, -1 is what the control holds when the scanner's software decides,
// and it brings no advice.
TEST(ScannerOptions, QualityAdviceOnlyForGreyOrColourAbove150Dpi) {
  struct Case {
    int bits, dpi, hints;
    bool due;
  } cases[] = {
      {1, 300, 255, false}, {8, 300, 255, true},  {24, 300, 255, true}, {8, 150, 255, false},
      {24, 75, 255, false}, {-1, -1, 255, false}, {8, 300, 254, false}, {8, 300, 1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qualityAdviceDue(c.bits, c.dpi, c.hints), c.due) << c.bits << " " << c.dpi;
  }
  bool rewrite = false;
  EXPECT_EQ(showHintsByte(253, rewrite), 253);
  EXPECT_FALSE(rewrite);
  // 256 is the first value above a byte. It becomes 255, so a damaged setting turns all hints on
  // again.
  EXPECT_EQ(showHintsByte(256, rewrite), 255);
  EXPECT_TRUE(rewrite);
  EXPECT_EQ(showHintsByte(-32768, rewrite), 255);
  EXPECT_TRUE(rewrite);
  EXPECT_EQ(hintsWithoutQualityAdvice(255), 254);
  // Only bit 1 goes: 3 becomes 2, and the duplex hint's bit stays set.
  EXPECT_EQ(hintsWithoutQualityAdvice(3), 2);
}

}  // namespace
}  // namespace capture
