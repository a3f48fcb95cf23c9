#include "platform/scanner/kept_signals.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <string>

#include "platform/scanner/sane_session.h"
#include "platform/scanner/scan_device.h"

namespace scanner {
namespace {

constexpr int kTermination[] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t g_caught[NSIG] = {};

extern "C" void countSignal(int number) { g_caught[number] = g_caught[number] + 1; }
extern "C" void otherHandler(int) {}

const char* nameOf(int sig) { return sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP"; }

// The test's handler on the termination signals while it lives, as the
// program's own; what was there before is put back after.
class OwnHandlers {
 public:
  OwnHandlers() {
    struct sigaction action {};
    action.sa_handler = countSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kTermination); ++i)
      ::sigaction(kTermination[i], &action, &before_[i]);
  }
  ~OwnHandlers() {
    for (size_t i = 0; i < std::size(kTermination); ++i)
      ::sigaction(kTermination[i], &before_[i], nullptr);
  }
  OwnHandlers(const OwnHandlers&) = delete;
  OwnHandlers& operator=(const OwnHandlers&) = delete;

  // The signals whose handler is no longer ours, or that this thread
  // blocks; empty when all are as set.
  static std::string lost() {
    std::string names;
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    for (const int sig : kTermination) {
      struct sigaction now {};
      ::sigaction(sig, nullptr, &now);
      if (now.sa_handler != countSignal || (now.sa_flags & SA_RESTART) == 0 ||
          sigismember(&mask, sig))
        names += std::string(names.empty() ? "" : " ") + nameOf(sig);
    }
    return names;
  }

 private:
  struct sigaction before_[std::size(kTermination)] = {};
};

// Whatever changes the dispositions or this thread's blocking of the
// termination signals inside the scope, they are as before once it ends.
TEST(KeptSignals, PutsBackWhatChangedInItsScope) {
  OwnHandlers handlers;
  const struct {
    const char* name;
    void (*change)();
  } cases[] = {
      {"default action", [] { ::signal(SIGTERM, SIG_DFL); }},
      {"ignored", [] { ::signal(SIGHUP, SIG_IGN); }},
      {"another handler",
       [] {
         struct sigaction action {};
         action.sa_handler = otherHandler;
         ::sigaction(SIGINT, &action, nullptr);
       }},
      {"our handler without its flags",
       [] {
         struct sigaction action {};
         action.sa_handler = countSignal;
         ::sigaction(SIGTERM, &action, nullptr);
       }},
      {"blocked in this thread",
       [] {
         sigset_t all;
         sigfillset(&all);
         pthread_sigmask(SIG_BLOCK, &all, nullptr);
       }},
  };
  sigset_t original;
  pthread_sigmask(SIG_SETMASK, nullptr, &original);
  for (const auto& c : cases) {
    {
      const KeptSignals kept;
      c.change();
    }
    EXPECT_EQ(OwnHandlers::lost(), "") << c.name;
    // Other signals' blocking is not kept: the case's own is undone here.
    pthread_sigmask(SIG_SETMASK, &original, nullptr);
  }
  // A change made between two calls inside a longer one is the backend's,
  // not the program's: the inner call puts the outer one's notes back.
  {
    const KeptSignals outer;
    ::signal(SIGTERM, SIG_DFL);
    { const KeptSignals inner; }
    EXPECT_EQ(OwnHandlers::lost(), "") << "after the inner call";
  }
  EXPECT_EQ(OwnHandlers::lost(), "");
}

// SANE's test backend sets SIGTERM to its default action in the reader
// thread of every page. A scan through the layer leaves the program's
// handlers in place between pages, at its end and once SANE is closed, so
// each signal still reaches them: a whole page, a feeder's pages to the
// empty feeder, and a page refused before it is read (its reader still
// starting when the scan ends).
TEST(KeptSignals, AScanLeavesTheTerminationHandlersAsTheProgramSetThem) {
  const struct {
    const char* name;
    const char* device;
    bool feeder;
    long long maxPixels;
    ScanStatus last;
  } cases[] = {
      {"a page from the bed", "test:0", false, 150'000'000, ScanStatus::Ok},
      {"the feeder's pages", "test:1", true, 150'000'000, ScanStatus::NoDocs},
      {"a page above the pixel limit", "test:0", false, 100'000, ScanStatus::TooLarge},
  };
  OwnHandlers handlers;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      Session session;
      ScanDevice device;
      ASSERT_TRUE(device.open(c.device).ok());
      ScanRequest request;
      request.pixelType = 1;
      request.bits = 8;
      request.resolution = 50;  // an A4 page: about 240,000 pixels
      request.feeder = c.feeder;
      request.maxPixels = c.maxPixels;
      device.configure(request);
      std::atomic<bool> cancel{false};
      ScanResult result;
      int pages = 0;
      for (; pages < 20; ++pages) {
        ScanPage page;
        result = device.readPage(page, cancel);
        if (!result.ok()) break;
        EXPECT_EQ(OwnHandlers::lost(), "") << "after page " << pages + 1;
        if (!c.feeder) break;
      }
      EXPECT_EQ(result.status, c.last);
      if (c.feeder) {
        EXPECT_EQ(pages, 10);
      }
      device.endScan();
      EXPECT_EQ(OwnHandlers::lost(), "") << "after the scan's end";
    }
    ASSERT_EQ(OwnHandlers::lost(), "") << "after SANE closed";
    for (const int sig : kTermination) {
      const int before = g_caught[sig];
      ASSERT_EQ(std::raise(sig), 0);
      EXPECT_EQ(g_caught[sig], before + 1) << nameOf(sig);
    }
  }
}

}  // namespace
}  // namespace scanner
