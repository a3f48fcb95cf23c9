/*
 * Turns stored numbers and box states into scanner settings and back. The flag functions split
 * TwainFlags into modes and into the five settings boxes, and applyScannerChoice carries one
 * choice into the imaging control. The hint functions work on the ShowHints byte. Apart from
 * applyScannerChoice, which changes the control and may write a log line, they are plain
 * calculations without shared state.
 */
#include "capture/scanner_options.h"

#include "foundations/log_writer.h"
#include "platform/imaging/imaging_twain.h"

namespace capture {

TwainModes twainModes(int flags) {
  TwainModes m;
  m.nativeTransfer = (flags & kTwainFlagBuffered) == 0;
  m.standardTwain = (flags & kTwainFlagStandardDriver) != 0;
  m.safeMode = (flags & kTwainFlagSafeMode) != 0;
  m.skipInit = (flags & kTwainFlagNoInit) != 0;
  // Any one of the three bits is enough: 8 alone gives button mode although bit 16 is clear.
  m.buttonMode =
      (flags & (kTwainFlagSelectionDialog | kTwainFlagNoInit | kTwainFlagStandardDriver)) != 0;
  return m;
}

bool twainBoxChecked(int flags, int tag) {
  const bool set = (flags & tag) != 0;
  return tag == kTwainFlagStandardDriver ? !set : set;
}

int twainFlagsFromBoxes(const bool checked[5]) {
  int flags = 0;
  for (int i = 0; i < 5; ++i) {
    const int tag = kTwainBoxTags[i];
    // Mirrors twainBoxChecked, so flags survive the way to the boxes and back: with all boxes
    // clear the result is 2, not 0.
    if (tag == kTwainFlagStandardDriver ? !checked[i] : checked[i]) flags += tag;
  }
  return flags;
}

bool selectionDialogBoxFree(bool alternativeChecked, bool skipInitChecked) {
  return alternativeChecked && !skipInitChecked;
}

int listIndexOrFirst(std::int32_t stored, int count) {
  return stored >= 0 && stored < count ? int(stored) : 0;
}

// An inch has 1440 twips and 254 tenths of a millimetre, and 1440 / 254 equals 14.4 / 2.54.
double tenthsMmToTwips(int tenths) { return tenths * 14.4 / 2.54; }

void applyScannerChoice(imaging::ImagingTwain& twain, const ScannerChoice& c) {
  twain.setImgTwainAutoFeed(c.useADF);
  twain.setImgTwainFeederEnabled(c.useADF);
  // Sets the base value first, because both branches below add to what they read back: 4 + 3 = 7
  // or 4 + 2 = 6.
  twain.setImgTwainFlags(c.nativeTransfer ? 4 : 0);
  if (c.showUI) {
    twain.setImgTwainFlags(twain.ImgTwainFlags() + 3);
    twain.setImgTwainBits(-1);
    twain.setImgTwainFrameLeft(-1);
    twain.setImgTwainFrameTop(-1);
    twain.setImgTwainFrameWidth(-1);
    twain.setImgTwainFrameHeight(-1);
    twain.setImgTwainPixelType(-1);
    twain.setImgTwainResolution(-1);
    return;
  }
  twain.setImgTwainFlags(twain.ImgTwainFlags() + 2);
  if (c.colourIndex >= 0 && c.colourIndex < 3) {
    twain.setImgTwainPixelType(c.colourIndex);
    twain.setImgTwainBits(kColourBits[c.colourIndex]);
  }
  if (c.resolutionIndex >= 0 && c.resolutionIndex < 3) {
    twain.setImgTwainResolution(kResolutions[c.resolutionIndex]);
  }
  // Logged after the setters, so that a setting skipped for its index shows the value really in
  // force.
  User::WriteLog(QStringLiteral("Scan: %1 dpi, %2 bit color depth")
                     .arg(twain.ImgTwainResolution())
                     .arg(twain.ImgTwainBits()));
  twain.setImgTwainFrameLeft(0);
  twain.setImgTwainFrameTop(0);
  twain.setImgTwainFrameWidth(tenthsMmToTwips(c.paper.Width));
  twain.setImgTwainFrameHeight(tenthsMmToTwips(c.paper.Height));
  twain.setImgTwainPreset2(2000);
  twain.setImgTwainPreset1(2000);
}

int showHintsByte(std::int32_t stored, bool& rewrite) {
  rewrite = stored < 0 || stored > 255;
  return rewrite ? 255 : int(stored);
}

bool qualityAdviceDue(int bits, int resolution, int hints) {
  return bits >= 8 && resolution > 150 && (hints & 1) != 0;
}

int hintsWithoutQualityAdvice(int hints) { return hints & ~1; }

}  // namespace capture
