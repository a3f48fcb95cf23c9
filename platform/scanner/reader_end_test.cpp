// SANE's thread helper cancels a backend's reader thread asynchronously, in
// the read that returns a frame's last byte. A cancel that catches the
// reader inside the C library (freeing its buffer, or on its way out) can
// leave the scan waiting for good, so every such cancel must find the
// reader already gone. This program stands in for pthread_cancel (exported
// to the backends the SANE library loads) to look at the threads then.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include "platform/scanner/backend_threads.h"
#include "platform/scanner/sane_session.h"
#include "platform/scanner/scan_device.h"

namespace {

struct CancelWitness {
  scanner::BackendThreads threads;  // noted before each page
  int cancels = 0;
  int withThreadsAlive = 0;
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

namespace scanner {
namespace {

TEST(ReaderEnd, EveryFrameEndsWithItsReaderAlreadyGone) {
  // A page the pipe takes in one write, and one read in many pieces.
  struct Case {
    int pixelType, bits, dpi;
    double widthMm, heightMm;
  } cases[] = {{0, 1, 75, 148, 210}, {1, 8, 75, 210, 297}};
  Session session;
  for (const Case& c : cases) {
    ScanDevice device;
    ASSERT_TRUE(device.open("test:0").ok());
    ScanRequest r;
    r.pixelType = c.pixelType;
    r.bits = c.bits;
    r.resolution = c.dpi;
    r.widthMm = c.widthMm;
    r.heightMm = c.heightMm;
    device.configure(r);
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

}  // namespace
}  // namespace scanner
