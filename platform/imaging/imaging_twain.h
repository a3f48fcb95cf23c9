#pragma once
// The imaging control's scanning members (ImgTwain*), over the scanner layer
// (SANE). The settings are kept on the control and applied as SANE options
// when an acquisition opens the scanner; the scanner used is the scanner
// layer's chosen source, else the first local device.
//
// Result codes: 0; 20079 no SANE; 20080 a failure of the device (jam, cover
// open, I/O, an empty feeder before the first page), SANE's text logged red;
// 20081 memory (a page above the control's pixel limit too); 20082 no
// scanner; 20083 busy; 20090 cancelled. With ImgRaiseErrors on, a failing
// call throws ImagingError instead of answering.
//
// User-interface thread only. During ImgTwainAcquire pages are read on a
// worker thread while the caller's thread runs a local event loop; the
// PageDelivered handler runs on the caller's thread between two pages.

#include <QString>
#include <QStringList>
#include <atomic>

class QWidget;

namespace imaging {

class ImageHolder;

inline constexpr int kTwainErrNoSourceManager = 20079;  // ERROR_TWAIN_NODSM
inline constexpr int kTwainErrFailure = 20080;          // ERROR_TWAIN_BUMMER
inline constexpr int kTwainErrLowMemory = 20081;        // ERROR_TWAIN_LOWMEMORY
inline constexpr int kTwainErrNoSource = 20082;         // ERROR_TWAIN_NODS
inline constexpr int kTwainErrBusy = 20083;             // ERROR_TWAIN_MAXCONNECTIONS
inline constexpr int kTwainErrCancel = 20090;           // ERROR_TWAIN_CANCEL
inline constexpr int kTwainDuplexNone = 2001;
inline constexpr int kTwainDuplexOnePass = 2002;

class ImagingTwain {
 public:
  virtual ~ImagingTwain() = default;

  // True when SANE starts on this system.
  bool ImgTwainPresent(QWidget* window = nullptr);
  // Lists the local scanners and the chosen source (no network discovery):
  // 0, or 20079 without SANE. The count is in ImgTwainSourceCount.
  int ImgTwainEnumSources(QWidget* window = nullptr);
  int ImgTwainSourceCount() const { return int(sources_.size()); }
  // The chooser: every scanner SANE finds, network ones included (this can
  // take seconds). Choosing sets the scanner layer's default source; 0, or
  // 20090 when the user cancels, 20079 without SANE.
  int ImgTwainSelectSource(QWidget* window = nullptr);
  // The chosen source's name, else the first listed; empty when none.
  QString ImgTwainSourceName() const;

  // 0 black and white, 1 grey, 2 colour; -1 the device's own.
  int ImgTwainPixelType() const { return pixelType_; }
  void setImgTwainPixelType(int type) { pixelType_ = type; }
  int ImgTwainBits() const { return bits_; }
  void setImgTwainBits(int bits) { bits_ = bits; }
  // Dots per inch; the nearest the device allows is used. -1 the device's.
  int ImgTwainResolution() const { return resolution_; }
  void setImgTwainResolution(int dpi) { resolution_ = dpi; }
  // The scanned frame in twips from the bed's top-left corner; -1 the
  // device's own value.
  double ImgTwainFrameLeft() const { return frame_[0]; }
  double ImgTwainFrameTop() const { return frame_[1]; }
  double ImgTwainFrameWidth() const { return frame_[2]; }
  double ImgTwainFrameHeight() const { return frame_[3]; }
  void setImgTwainFrameLeft(double twips) { frame_[0] = twips; }
  void setImgTwainFrameTop(double twips) { frame_[1] = twips; }
  void setImgTwainFrameWidth(double twips) { frame_[2] = twips; }
  void setImgTwainFrameHeight(double twips) { frame_[3] = twips; }
  // Either switch takes the pages from the document feeder.
  bool ImgTwainFeederEnabled() const { return feederEnabled_; }
  void setImgTwainFeederEnabled(bool on) { feederEnabled_ = on; }
  bool ImgTwainAutoFeed() const { return autoFeed_; }
  void setImgTwainAutoFeed(bool on) { autoFeed_ = on; }
  bool ImgTwainDuplex() const { return duplex_; }
  void setImgTwainDuplex(bool on) { duplex_ = on; }
  // 2001 unless the chosen scanner has a duplex source (then 2002).
  int ImgTwainDuplexCapability();
  // Kept for the callers; they change nothing in a SANE scan.
  int ImgTwainFlags() const { return flags_; }
  void setImgTwainFlags(int flags) { flags_ = flags; }
  int ImgTwainInitStep() const { return initStep_; }
  void setImgTwainInitStep(int step) { initStep_ = step; }
  int ImgTwainPreset1() const { return preset1_; }
  void setImgTwainPreset1(int v) { preset1_ = v; }
  int ImgTwainPreset2() const { return preset2_; }
  void setImgTwainPreset2(int v) { preset2_ = v; }
  bool ImgAutoRects() const { return autoRects_; }
  void setImgAutoRects(bool on) { autoRects_ = on; }
  // Off: no PageDelivered, and the acquisition stops after the page being
  // handled (or, off from the start, after the first page).
  bool ImgTwainPageEvents() const { return pageEvents_; }
  void setImgTwainPageEvents(bool on) { pageEvents_ = on; }

  // Scans until the source has no more pages (one page from a flatbed, all
  // pages from a feeder), showing a small window with the pages so far and
  // Cancel. Each page is put into the control, marked changed, with its
  // resolution, and PageDelivered is raised; the next page is read only
  // after the handler returned. Answers a result code (above).
  int ImgTwainAcquire(QWidget* window = nullptr);
  // From a PageDelivered handler: stop after this page (result 0).
  void ImgTwainEnd(QWidget* window = nullptr);

 protected:
  // The image the pages go into, and the raising of PageDelivered.
  virtual ImageHolder& twainHolder() = 0;
  virtual void twainPageDelivered() = 0;

 private:
  int fail(int code);

  QStringList sources_;
  QString chosenName_;
  int pixelType_ = -1;
  int bits_ = -1;
  int resolution_ = -1;
  double frame_[4] = {-1, -1, -1, -1};
  bool feederEnabled_ = false;
  bool autoFeed_ = false;
  bool duplex_ = false;
  int flags_ = 0;
  int initStep_ = 1;
  int preset1_ = 0;
  int preset2_ = 0;
  bool autoRects_ = true;
  bool pageEvents_ = true;
  bool acquiring_ = false;
  bool endRequested_ = false;
};

}  // namespace imaging
