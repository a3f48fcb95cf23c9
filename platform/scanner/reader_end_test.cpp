// SANE's thread helper cancels a backend's reader thread asynchronously, in
// the read that returns a frame's last byte and in sane_cancel. A cancel
// that catches the reader inside the C library or the loader (freeing its
// buffer, on its way out) leaves their lock taken for good, so every such
// cancel must find the reader already gone. This program stands in for
// pthread_cancel (exported to the backends the SANE library loads) to look
// at the threads then, for sane_read to cancel a page after its first read,
// and for sane_start to start a thread of ours with a page.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sane/sane.h>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/scanner/backend_threads.h"
#include "platform/scanner/sane_session.h"
#include "platform/scanner/sane_test_config.h"
#include "platform/scanner/scan_device.h"

namespace {

// Threads of ours that start while the scanner layer is in sane_start, as a
// recognition or an import may: started by a thread of ours other than the
// one in sane_start, and kept until the test is done with them.
class OurThreads {
 public:
  OurThreads() : starter_([this] { startWhenAsked(); }) {}
  ~OurThreads() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    starter_.join();
    for (std::thread& thread : threads_) thread.join();
  }
  // Returns once the new thread runs.
  void startOne() {
    std::unique_lock lock(mutex_);
    const size_t wanted = ++wanted_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return ids_.size() == wanted; });
  }
  bool has(long id) {
    std::lock_guard lock(mutex_);
    return ids_.count(id) > 0;
  }
  size_t count() {
    std::lock_guard lock(mutex_);
    return ids_.size();
  }

 private:
  void startWhenAsked() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return done_ || threads_.size() < wanted_; });
      if (done_) return;
      threads_.emplace_back([this] {
        std::unique_lock lock(mutex_);
        ids_.insert(gettid());
        changed_.notify_all();
        changed_.wait(lock, [&] { return done_; });
      });
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  size_t wanted_ = 0;
  bool done_ = false;
  std::set<long> ids_;
  std::vector<std::thread> threads_;
  std::thread starter_;  // last: it uses the members above
};

struct CancelWitness {
  std::set<long> before;  // the threads before the page: none is its reader
  int cancels = 0;
  int withThreadsAlive = 0;  // cancels that found a thread of the page alive
  std::atomic<bool>* cancelAfterRead = nullptr;  // set once a read returned bytes
  OurThreads* startWithPage = nullptr;  // one of ours starts in each sane_start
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
  ++w.cancels;
  for (long id : scanner::ThreadsOfThisProcess()) {
    if (!w.before.count(id) && !(w.startWithPage && w.startWithPage->has(id))) {
      ++w.withThreadsAlive;
      break;
    }
  }
  return real(thread);
}

extern "C" SANE_Status sane_start(SANE_Handle handle) {
  using Start = SANE_Status (*)(SANE_Handle);
  static const auto real = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "sane_start"));
  if (witness().startWithPage) witness().startWithPage->startOne();
  return real(handle);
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

// A page's kind and size; what the test backend makes of it.
struct PageCase {
  int pixelType, bits;
  double widthMm, heightMm;
};

// Scans each case `times` times, ending each scan, and checks that the
// backend stopped a reader for every scan and none was alive at its cancel.
// Every read must end with `status`.
void ScanAndEndEach(std::initializer_list<PageCase> cases, int times, ScanStatus status) {
  Session session;
  for (const PageCase& c : cases) {
    ScanDevice device;
    ASSERT_TRUE(openFor(device, c.pixelType, c.bits, c.widthMm, c.heightMm));
    witness() = {};
    std::atomic<bool> cancel{false};
    for (int i = 0; i < times; ++i) {
      witness().before = ThreadsOfThisProcess();
      ScanPage page;
      ASSERT_EQ(device.readPage(page, cancel).status, status) << c.bits;
      device.endScan();
    }
    EXPECT_EQ(witness().cancels, times) << c.bits;  // the backend did stop a reader for every scan
    EXPECT_EQ(witness().withThreadsAlive, 0) << c.bits;
  }
}

TEST(ReaderEnd, EveryFrameEndsWithItsReaderAlreadyGone) {
  // A page the pipe takes in one write, and one read in many pieces.
  ScanAndEndEach({{0, 1, 148, 210}, {1, 8, 210, 297}}, 20, ScanStatus::Ok);
}

// The user's Cancel after a page's first read. A small page's reader has
// written the whole page by then and is ending, so the page is read to its
// end before the scan is cancelled. A large page's reader is still writing
// the rest into a pipe nobody reads, and ends once that is dropped.
TEST(ReaderEnd, ACancelLetsTheFramesReaderEndFirst) {
  struct Case {
    int pixelType, bits;
    double widthMm, heightMm;
  } cases[] = {{0, 1, 148, 210}, {1, 8, 210, 297}};
  Session session;
  for (const Case& c : cases) {
    ScanDevice device;
    ASSERT_TRUE(openFor(device, c.pixelType, c.bits, c.widthMm, c.heightMm));
    witness() = {};
    for (int i = 0; i < 50; ++i) {
      std::atomic<bool> cancel{false};
      witness().before = ThreadsOfThisProcess();
      witness().cancelAfterRead = &cancel;
      ScanPage page;
      EXPECT_EQ(device.readPage(page, cancel).status, ScanStatus::Cancelled) << c.bits;
      device.endScan();
      witness().cancelAfterRead = nullptr;
    }
    EXPECT_EQ(witness().cancels, 50) << c.bits;
    EXPECT_EQ(witness().withThreadsAlive, 0) << c.bits;
  }
}

// A thread of ours started while the layer is in sane_start, and still
// there when the page ends, is not the backend's: the layer neither waits
// for it nor, having waited in vain, stops waiting for the backend's reader.
// So every page's reader, with ours alive beside it, has ended before the
// backend cancels it.
TEST(ReaderEnd, AThreadOfOursStartedWithAPageIsNotTakenForItsReader) {
  Session session;
  ScanDevice device;
  ASSERT_TRUE(openFor(device, 0, 1, 148, 210));
  witness() = {};
  OurThreads ours;
  witness().startWithPage = &ours;
  std::atomic<bool> cancel{false};
  for (int i = 0; i < 50; ++i) {
    witness().before = ThreadsOfThisProcess();
    ScanPage page;
    EXPECT_TRUE(device.readPage(page, cancel).ok());
    device.endScan();
  }
  witness().startWithPage = nullptr;
  EXPECT_EQ(ours.count(), 50u);
  EXPECT_EQ(witness().cancels, 50);
  EXPECT_EQ(witness().withThreadsAlive, 0);
}

// An empty feeder: the backend answers the first read so while its reader
// is still making the page, and nobody reads what it writes. Its cancel
// closes the pipe, waking a reader blocked on it into its way out, and
// cancels it there; so the reader, whether the pipe takes its page whole
// or not, has written it and ended before every cancel.
TEST(ReaderEnd, AnEmptyFeedersReaderEndsBeforeTheScanIsCancelled) {
  const auto child = sanetest::runWithConfig("ReaderEnd.DISABLED_EmptyFeeder",
                                             {{"read-status-code", "SANE_STATUS_NO_DOCS"}});
  EXPECT_TRUE(child.passed()) << child.output.toStdString();
}

TEST(ReaderEnd, DISABLED_EmptyFeeder) {
  sanetest::adoptParentConfig();
  ScanAndEndEach({{1, 8, 210, 297}, {0, 1, 148, 210}}, 30, ScanStatus::NoDocs);
}

}  // namespace
}  // namespace scanner
