// SANE's thread helper cancels a backend's reader thread asynchronously, in
// the read that returns a frame's last byte and in sane_cancel. A cancel
// that catches the reader inside the C library (freeing its buffer, or on
// its way out) can leave the scan waiting for good, so every such cancel
// must find the reader already gone. This program stands in for
// pthread_cancel (exported to the backends the SANE library loads) to look
// at the threads then, and for sane_read to cancel a page after its first
// read.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sane/sane.h>

#include <atomic>

#include "platform/scanner/backend_threads.h"
#include "platform/scanner/sane_session.h"
#include "platform/scanner/scan_device.h"

namespace {

struct CancelWitness {
  scanner::BackendThreads threads;  // noted before each page
  int cancels = 0;
  int withThreadsAlive = 0;
  std::atomic<bool>* cancelAfterRead = nullptr;  // set once a read returned bytes
};

CancelWitness& witness() {
  static CancelWitness w;
  return w;
}

}  // namespace

extern "C" int pthread_cancel(pthread_t thread) noexcept {
  using Cancel = int (*)(pthread_t);
  static const auto real = reinterpret_cast<Cancel>(dlsym(RTLD_NEXT, "pthread_cancel"));
  CancelWitness& w = witness();
  w.threads.noteStarted();
  ++w.cancels;
  if (w.threads.any()) ++w.withThreadsAlive;
  return real(thread);
}

extern "C" SANE_Status sane_read(SANE_Handle handle, SANE_Byte* data, SANE_Int max,
                                 SANE_Int* length) {
  using Read = SANE_Status (*)(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*);
  static const auto real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "sane_read"));
  const SANE_Status status = real(handle, data, max, length);
  if (witness().cancelAfterRead && *length > 0) witness().cancelAfterRead->store(true);
  return status;
}

namespace scanner {
namespace {

// Opens the test scanner for pages of this kind and size at 75 dpi.
bool openFor(ScanDevice& device, int pixelType, int bits, double widthMm, double heightMm) {
  if (!device.open("test:0").ok()) return false;
  ScanRequest r;
  r.pixelType = pixelType;
  r.bits = bits;
  r.resolution = 75;
  r.widthMm = widthMm;
  r.heightMm = heightMm;
  device.configure(r);
  return true;
}

TEST(ReaderEnd, EveryFrameEndsWithItsReaderAlreadyGone) {
  // A page the pipe takes in one write, and one read in many pieces.
  struct Case {
    int pixelType, bits;
    double widthMm, heightMm;
  } cases[] = {{0, 1, 148, 210}, {1, 8, 210, 297}};
  Session session;
  for (const Case& c : cases) {
    ScanDevice device;
    ASSERT_TRUE(openFor(device, c.pixelType, c.bits, c.widthMm, c.heightMm));
    witness() = {};
    std::atomic<bool> cancel{false};
    for (int i = 0; i < 20; ++i) {
      witness().threads.noteBefore();
      ScanPage page;
      ASSERT_TRUE(device.readPage(page, cancel).ok()) << c.bits;
      device.endScan();
    }
    EXPECT_EQ(witness().cancels, 20) << c.bits;  // the backend did stop a reader for every page
    EXPECT_EQ(witness().withThreadsAlive, 0) << c.bits;
  }
}

// The user's Cancel after a small page's first read: its reader has written
// the whole page by then and is ending, so the page is read to its end
// before the scan is cancelled.
TEST(ReaderEnd, ACancelNearAFramesEndLetsItsReaderEndFirst) {
  Session session;
  ScanDevice device;
  ASSERT_TRUE(openFor(device, 0, 1, 148, 210));
  witness() = {};
  for (int i = 0; i < 50; ++i) {
    std::atomic<bool> cancel{false};
    witness().threads.noteBefore();
    witness().cancelAfterRead = &cancel;
    ScanPage page;
    EXPECT_EQ(device.readPage(page, cancel).status, ScanStatus::Cancelled);
    device.endScan();
    witness().cancelAfterRead = nullptr;
  }
  EXPECT_EQ(witness().cancels, 50);
  EXPECT_EQ(witness().withThreadsAlive, 0);
}

}  // namespace
}  // namespace scanner
