/*
 * Scans pages from a SANE device into the control's image holder and turns each outcome into a
 * result code. ImgTwainAcquire opens a session and a device, applies the stored settings, then
 * loops: a worker thread reads one page while the calling thread runs an event loop, and the page
 * is converted, put into the holder and announced. The stored default source picks the device, so
 * a choice made in ImgTwainSelectSource decides later scans. acquiring_ and endRequested_ link the
 * loop with calls made from inside its page handler.
 */
#include "platform/imaging/imaging_twain.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPointer>
#include <thread>

#include "platform/imaging/image_buffer.h"
#include "platform/imaging/image_holder.h"
#include "platform/imaging/imaging_errors.h"
#include "platform/imaging/twain_windows.h"
#include "platform/scanner/default_source.h"
#include "platform/scanner/sane_session.h"
#include "platform/scanner/scan_device.h"
#include "platform/scanner/scan_devices.h"
#include "platform/ui/error_log.h"
#include "platform/ui/work_windows.h"

namespace imaging {
namespace {

constexpr double kMmPerTwip = 25.4 / 1440.0;

// A negative setting stands for the device's own value and becomes exactly -1 instead of being
// scaled; 1440 twips, one inch, become 25.4 mm.
double twipsToMm(double twips) { return twips < 0 ? -1 : twips * kMmPerTwip; }

// pagesSoFar matters for NoDocs alone: a feeder that runs empty after ten pages gives 0, one that
// is empty at the start gives 20080.
int codeOf(const scanner::ScanResult& r, int pagesSoFar) {
  switch (r.status) {
    case scanner::ScanStatus::Ok:
      return kImgOk;
    case scanner::ScanStatus::NoSource:
      return kTwainErrNoSource;
    case scanner::ScanStatus::NoMemory:
    case scanner::ScanStatus::TooLarge:
      return kTwainErrLowMemory;
    case scanner::ScanStatus::Busy:
      return kTwainErrBusy;
    case scanner::ScanStatus::Cancelled:
      return kTwainErrCancel;
    // The feeder running empty ends a session that has pages.
    case scanner::ScanStatus::NoDocs:
      return pagesSoFar > 0 ? kImgOk : kTwainErrFailure;
    case scanner::ScanStatus::Failed:
      break;
  }
  return kTwainErrFailure;
}

void logScannerError(const QString& text) {
  ui::LogError(QStringLiteral("Scanner: ") + text);
}

// The page as the control holds it, with its resolution; null when it does
// not fit in memory.
ImageBuffer toBuffer(const scanner::ScanPage& page) {
  QImage::Format format = page.format == scanner::PageFormat::Mono   ? QImage::Format_Mono
                          : page.format == scanner::PageFormat::Gray ? QImage::Format_Grayscale8
                                                                     : QImage::Format_RGB888;
  // The image reads the page's rows in place; fromQImage copies them.
  QImage view(page.bits.data(), page.width, page.height, page.bytesPerLine(), format);
  if (view.isNull()) return {};
  // A set bit is black in a one-bit SANE page, so index 0 must be white and index 1 black, or the
  // page would come out inverted.
  if (format == QImage::Format_Mono) view.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  ImageBuffer buffer = ImageBuffer::fromQImage(view);
  if (!buffer.isNull() && page.dpi > 0) buffer.setResolution(page.dpi, page.dpi);
  return buffer;
}

// The chosen source, else the first local device; empty when there is none.
QString deviceToUse() {
  // The stored choice is returned without checking that the device is present; opening it finds
  // that out.
  const QString chosen = scanner::readDefaultSource().deviceName;
  if (!chosen.isEmpty()) return chosen;
  const auto devices = scanner::listDevices(true);
  return devices.empty() ? QString() : devices.front().name;
}

}  // namespace

// May throw, so ImgTwainAcquire ends the scan and hides its window before it passes the final code
// here.
int ImagingTwain::fail(int code) {
  if (code != kImgOk && twainHolder().ImgRaiseErrors()) throw ImagingError(code);
  return code;
}

bool ImagingTwain::ImgTwainPresent(QWidget*) {
  scanner::Session session;
  return session.ok();
}

int ImagingTwain::ImgTwainEnumSources(QWidget*) {
  // Emptied before the session check, so a failure leaves a count of 0 and not an old list.
  sources_.clear();
  scanner::Session session;
  if (!session.ok()) return fail(kTwainErrNoSourceManager);
  for (const scanner::Device& d : scanner::listDevices(true)) sources_ << d.displayName();
  const scanner::ChosenSource chosen = scanner::readDefaultSource();
  if (!chosen.deviceName.isEmpty()) {
    bool listed = false;
    // A network scanner chosen earlier is missing from the local list; it is then added at the
    // end.
    for (const QString& s : sources_)
      listed = listed || scanner::deviceNameOf(s) == chosen.deviceName;
    if (!listed) sources_ << chosen.displayName;
  }
  return kImgOk;
}

int ImagingTwain::ImgTwainSelectSource(QWidget* window) {
  scanner::Session session;
  if (!session.ok()) return fail(kTwainErrNoSourceManager);
  QStringList names;
  for (const scanner::Device& d : scanner::listDevices(true)) names << d.displayName();
  const scanner::ChosenSource chosen = scanner::readDefaultSource();
  if (!chosen.deviceName.isEmpty() && !names.contains(chosen.displayName)) {
    names << chosen.displayName;
  }
  // Network scanners are found while the local ones are already shown.
  const QString picked = chooseTwainSource(window, names, chosen.displayName, [] {
    QStringList all;
    for (const scanner::Device& d : scanner::listDevices(false)) all << d.displayName();
    return all;
  });
  if (picked.isEmpty()) return fail(kTwainErrCancel);
  if (!scanner::writeDefaultSource({scanner::deviceNameOf(picked), picked})) {
    return fail(kTwainErrFailure);
  }
  return kImgOk;
}

QString ImagingTwain::ImgTwainSourceName() const {
  const scanner::ChosenSource chosen = scanner::readDefaultSource();
  if (!chosen.deviceName.isEmpty()) return chosen.displayName;
  return sources_.isEmpty() ? QString() : sources_.front();
}

int ImagingTwain::ImgTwainDuplexCapability() {
  scanner::Session session;
  if (!session.ok()) return kTwainDuplexNone;
  const QString name = deviceToUse();
  scanner::ScanDevice device;
  if (name.isEmpty() || !device.open(name).ok()) return kTwainDuplexNone;
  return device.hasDuplexSource() ? kTwainDuplexOnePass : kTwainDuplexNone;
}

void ImagingTwain::ImgTwainEnd(QWidget*) {
  if (acquiring_) endRequested_ = true;
}

int ImagingTwain::ImgTwainAcquire(QWidget* window) {
  // The page handler and the local event loop can call in again. This return must come before
  // reset exists and before endRequested_ is cleared, so that a nested call leaves the outer
  // acquisition's flags alone.
  if (acquiring_) return fail(kTwainErrBusy);
  acquiring_ = true;
  endRequested_ = false;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{acquiring_};

  // Declared before device and so destroyed after it, also when fail throws.
  scanner::Session session;
  if (!session.ok()) return fail(kTwainErrNoSourceManager);
  const QString name = deviceToUse();
  if (name.isEmpty()) {
    logScannerError(QStringLiteral("no scanner found"));
    return fail(kTwainErrNoSource);
  }
  scanner::ScanDevice device;
  scanner::ScanResult opened = device.open(name);
  if (!opened.ok()) {
    logScannerError(opened.text);
    return fail(codeOf(opened, 0));
  }
  scanner::ScanRequest request;
  request.pixelType = pixelType_;
  request.bits = bits_;
  request.resolution = resolution_;
  request.leftMm = twipsToMm(frame_[0]);
  request.topMm = twipsToMm(frame_[1]);
  request.widthMm = twipsToMm(frame_[2]);
  request.heightMm = twipsToMm(frame_[3]);
  request.feeder = feederEnabled_ || autoFeed_;
  request.duplex = duplex_;
  request.maxPixels = kMaxImagePixels;
  device.configure(request);

  std::atomic<bool> cancel{false};
  TwainProgressWindow progress(window, cancel);
  ui::ShowWorkWindow(progress);

  int pages = 0;
  int rc = kImgOk;
  for (;;) {
    // Catches a Cancel clicked while the page handler ran, before another page is read.
    if (cancel.load()) {
      rc = kTwainErrCancel;
      break;
    }
    // Read one page on a worker; this thread keeps the windows alive.
    scanner::ScanPage page;
    scanner::ScanResult result;
    QEventLoop loop;
    // If the read ends before loop.exec starts, the queued quit waits in this thread's event queue
    // until the loop runs; calling quit directly at that moment would have no effect and the loop
    // would not end.
    std::thread worker([&] {
      result = device.readPage(page, cancel);
      QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();

    // Tested before the result, so a page whose read completed while Cancel was clicked is
    // dropped.
    if (cancel.load()) {
      rc = kTwainErrCancel;
      break;
    }
    if (!result.ok()) {
      rc = codeOf(result, pages);
      if (rc != kImgOk && rc != kTwainErrCancel) logScannerError(result.text);
      break;
    }
    const ImageBuffer buffer = toBuffer(page);
    page = {};
    if (buffer.isNull()) {
      logScannerError(QStringLiteral("the page does not fit in memory"));
      rc = kTwainErrLowMemory;
      break;
    }
    twainHolder().setImage(buffer);
    progress.setPages(++pages);
    if (pageEvents_) twainPageDelivered();
    // Tested after the handler, which may have switched pageEvents_ off or called ImgTwainEnd. A
    // flatbed stops here after one page; a feeder goes on until readPage reports NoDocs.
    if (!pageEvents_ || endRequested_ || !device.usesFeeder()) break;
  }
  device.endScan();
  device.close();
  progress.hide();
  return fail(rc);
}

}  // namespace imaging
