#pragma once
// For tests: ends the test process with a message when a call that must
// return at once never does (a read of a pipe nobody writes, of /dev/zero),
// so that such a fault fails the run instead of stalling it. The limit only
// bounds a hang and is far above any busy machine's time: nothing is timed.
//
//   { HangGuard guard("the lookup"); SysOperations::ResolveAssociatedCommand(file); }

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

class HangGuard {
 public:
  explicit HangGuard(std::string what, std::chrono::seconds limit = std::chrono::seconds(60))
      : what_(std::move(what)), thread_([this, limit] {
          std::unique_lock lock(mutex_);
          if (done_.wait_for(lock, limit, [this] { return finished_; })) return;
          std::fprintf(stderr, "%s did not return: the test program ends here\n", what_.c_str());
          std::fflush(stderr);
          std::_Exit(EXIT_FAILURE);
        }) {}
  ~HangGuard() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_one();
    thread_.join();
  }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;

 private:
  std::string what_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};
