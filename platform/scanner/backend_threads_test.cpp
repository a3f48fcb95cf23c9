#include "platform/scanner/backend_threads.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Threads that were there before are not the frame's; one the start starts
// is waited for until it has ended, however long that takes within the
// limit, and a thread that goes on past the limit is reported.
TEST(BackendThreads, WaitsForTheThreadsTheStartStartsOnly) {
  std::promise<void> releaseOld;
  std::thread old([f = releaseOld.get_future()]() mutable { f.wait(); });

  scanner::BackendThreads threads;
  threads.start([] { return 0; });
  EXPECT_FALSE(threads.any());
  EXPECT_TRUE(threads.waitEnded(0ms));

  std::promise<void> releaseNew;
  std::thread reader;
  threads.start([&] {
    reader = std::thread([f = releaseNew.get_future()]() mutable { f.wait(); });
    return 0;
  });
  EXPECT_TRUE(threads.any());
  EXPECT_FALSE(threads.waitEnded(50ms));

  releaseNew.set_value();
  EXPECT_TRUE(threads.waitEnded(60s));  // not joined yet: ended is enough
  reader.join();
  releaseOld.set_value();
  old.join();
}

// A thread another thread of the program starts while the start runs is not
// the frame's; the starting thread gets its own name back.
TEST(BackendThreads, AThreadStartedElsewhereMeanwhileIsNotTheFrames) {
  std::promise<void> go, running, release;
  std::thread ours;
  std::thread starter([&, f = go.get_future()]() mutable {
    f.wait();
    ours = std::thread([&, f = release.get_future()]() mutable {
      running.set_value();
      f.wait();
    });
  });
  char before[16] = {}, after[16] = {};
  ASSERT_EQ(pthread_getname_np(pthread_self(), before, sizeof before), 0);

  scanner::BackendThreads threads;
  threads.start([&] {
    go.set_value();
    running.get_future().wait();
    return 0;
  });
  EXPECT_FALSE(threads.any());
  ASSERT_EQ(pthread_getname_np(pthread_self(), after, sizeof after), 0);
  EXPECT_STREQ(after, before);

  starter.join();
  release.set_value();
  ours.join();
}

}  // namespace
