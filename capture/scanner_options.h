#pragma once
// The scanner settings of the scan dialog as plain logic: the TwainFlags
// bits and the modes they choose, the settings SetScannerOptions gives the
// imaging control, and the rule of CheckScanner's quality advice.

#include <QString>
#include <cstdint>

#include "capture/paper_format.h"

namespace imaging {
class ImagingTwain;
}

namespace capture {

// Bits of the registry value TwainFlags (default 16).
inline constexpr int kTwainFlagBuffered = 1;          // clear: native transfer
inline constexpr int kTwainFlagStandardDriver = 2;    // set: standard driver, button mode
inline constexpr int kTwainFlagSafeMode = 4;          // set: ImgTwainInitStep 0 after detection
inline constexpr int kTwainFlagNoInit = 8;            // set: no probing, a scanner is assumed
inline constexpr int kTwainFlagSelectionDialog = 16;  // set: button mode
inline constexpr int kTwainFlagsDefault = 16;

struct TwainModes {
  bool nativeTransfer = false;  // bit 1 clear
  bool standardTwain = false;   // bit 2
  bool safeMode = false;        // bit 4
  bool skipInit = false;        // bit 8
  bool buttonMode = false;      // bit 16, 8 or 2: the chooser button, else the source list
};
TwainModes twainModes(int flags);

// The settings dialog's five scanner boxes carry the bits 1, 2, 4, 8, 16 as
// their tags; a box is checked when its bit is set, except bit 2, which the
// box "Alternative TWAIN driver" shows inverted.
inline constexpr int kTwainBoxTags[5] = {1, 2, 4, 8, 16};
bool twainBoxChecked(int flags, int tag);
int twainFlagsFromBoxes(const bool checked[5]);
// The "TWAIN device selection dialog" box is free only with the alternative
// driver and without skipping the initialisation; otherwise it is checked
// and disabled.
bool selectionDialogBoxFree(bool alternativeChecked, bool skipInitChecked);

// The quality and colour lists: index -> dots per inch / bits per pixel.
inline constexpr int kResolutions[3] = {75, 150, 300};
inline constexpr int kColourBits[3] = {1, 8, 24};

// A stored list index as the list takes it: the first entry for an index
// outside 0 .. count - 1 (a value edited by hand).
int listIndexOrFirst(std::int32_t stored, int count);

// Tenths of a millimetre to twips, as a double (A4's 2080 gives about 11792).
double tenthsMmToTwips(int tenths);

// Gives the imaging control the scan settings of one choice, in the order
// the scan dialog sets them: feeder, flags (4 with native transfer; +3 with
// the scanner's own software and every value -1 for the source to decide;
// else +2, the type, bits and resolution of the indexes, the frame of the
// paper format and both presets 2000). Without the scanner's software the
// line "Scan: <dpi> dpi, <bits> bit color depth" is logged, read back from
// the control. An index outside its list leaves that setting unchanged.
struct ScannerChoice {
  bool showUI = false;
  bool useADF = false;
  bool nativeTransfer = false;
  int resolutionIndex = 2;
  int colourIndex = 0;
  PaperFormatEntry paper;
};
void applyScannerChoice(imaging::ImagingTwain& twain, const ScannerChoice& choice);

// CheckScanner's hints value: ShowHints taken as a byte. A stored value
// outside 0 .. 255 must be rewritten as 255 (`rewrite` set), which is then
// the value.
int showHintsByte(std::int32_t stored, bool& rewrite);
// True when the advice against high-quality grey or colour scans is due:
// 8 bits or more above 150 dpi, while hint bit 1 is set.
bool qualityAdviceDue(int bits, int resolution, int hints);
// ShowHints after the advice's "Don't show this message again".
int hintsWithoutQualityAdvice(int hints);

}  // namespace capture
