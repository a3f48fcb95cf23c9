#pragma once
// One scanner opened for an acquisition: its settings applied as SANE
// options, then pages read one by one. Needs an open Session for its whole
// life. The reading may run on a worker thread while the owner waits; every
// call holds the layer's SANE lock, so another thread's SANE call (listing
// devices) waits for the page instead of running into it.

#include <QString>
#include <atomic>
#include <memory>

#include "platform/scanner/scan_page.h"

namespace scanner {

enum class ScanStatus {
  Ok,
  NoSource,   // no such device, or none to open
  NoMemory,   // SANE or we ran out of memory
  Busy,       // the device is in use
  Cancelled,  // the user (or the device) cancelled
  NoDocs,     // the feeder is empty
  TooLarge,   // the page is above the pixel limit
  Failed,     // jam, cover open, I/O and everything else
};

struct ScanResult {
  ScanStatus status = ScanStatus::Ok;
  QString text;  // SANE's text for the status, or ours
  bool ok() const { return status == ScanStatus::Ok; }
};

// What the caller wants; -1 (or a negative size) leaves the device's own value.
struct ScanRequest {
  int pixelType = -1;   // 0 black and white, 1 grey, 2 colour
  int bits = -1;        // 1, 8 or 24
  int resolution = -1;  // dots per inch; the nearest the device allows is used
  double leftMm = -1;
  double topMm = -1;
  double widthMm = -1;
  double heightMm = -1;
  bool feeder = false;  // take pages from the document feeder
  bool duplex = false;  // both sides, where the device has a duplex source
  long long maxPixels = 150'000'000;
};

class ScanDevice {
 public:
  ScanDevice();
  ~ScanDevice();  // ends a running scan and closes the device
  ScanDevice(const ScanDevice&) = delete;
  ScanDevice& operator=(const ScanDevice&) = delete;

  ScanResult open(const QString& deviceName);
  bool isOpen() const;
  // Applies the request as far as the device allows; values it refuses are
  // left at the device's own.
  void configure(const ScanRequest& request);
  // True when the device offers a duplex source.
  bool hasDuplexSource() const;
  // True when configure chose a feeder source.
  bool usesFeeder() const;
  // The resolution the device will scan at (after configure).
  int resolution() const;

  // Scans and reads one page; blocks until it is read. `cancel` is polled
  // between reads. NoDocs when the feeder is empty before the page.
  ScanResult readPage(ScanPage& page, const std::atomic<bool>& cancel);
  // Ends the scan (after the last page, or to stop early).
  void endScan();
  void close();

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace scanner
