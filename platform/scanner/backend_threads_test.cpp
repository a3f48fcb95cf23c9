#include "platform/scanner/backend_threads.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Threads that were there before are not the frame's; one started after the
// note is waited for until it has ended, however long that takes within the
// limit, and a thread that goes on past the limit is reported.
TEST(BackendThreads, WaitsForTheThreadsStartedWithTheFrameOnly) {
  std::promise<void> releaseOld;
  std::thread old([f = releaseOld.get_future()]() mutable { f.wait(); });

  scanner::BackendThreads threads;
  threads.noteBefore();
  threads.noteStarted();
  EXPECT_FALSE(threads.any());
  EXPECT_TRUE(threads.waitEnded(0ms));

  std::promise<void> releaseNew;
  threads.noteBefore();
  std::thread reader([f = releaseNew.get_future()]() mutable { f.wait(); });
  threads.noteStarted();
  EXPECT_TRUE(threads.any());
  EXPECT_FALSE(threads.waitEnded(50ms));

  releaseNew.set_value();
  EXPECT_TRUE(threads.waitEnded(60s));  // not joined yet: ended is enough
  reader.join();
  releaseOld.set_value();
  old.join();
}

}  // namespace
