#include "platform/scanner/backend_threads.h"

#include <pthread.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

namespace scanner {

std::set<long> ThreadsOfThisProcess() {
  std::set<long> ids;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    char* rest = nullptr;
    const long id = std::strtol(name.c_str(), &rest, 10);
    if (rest && *rest == '\0') ids.insert(id);
  }
  return ids;
}

namespace {

// Empty once the thread has ended.
std::string nameOf(long id) {
  std::ifstream comm("/proc/self/task/" + std::to_string(id) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

bool alive(long id) {
  std::error_code error;
  return std::filesystem::exists("/proc/self/task/" + std::to_string(id), error);
}

}  // namespace

BackendThreads::Starting::Starting(BackendThreads& threads) : threads_(threads) {
  threads_.started_.clear();
  threads_.before_ = ThreadsOfThisProcess();
  renamed_ = pthread_getname_np(pthread_self(), name_, sizeof name_) == 0 &&
             pthread_setname_np(pthread_self(), kStartName) == 0;
}

BackendThreads::Starting::~Starting() {
  for (long id : ThreadsOfThisProcess()) {
    // Unnamed, we cannot tell the backend's threads from others: all the
    // new ones are waited for.
    if (!threads_.before_.count(id) && (!renamed_ || nameOf(id) == kStartName))
      threads_.started_.insert(id);
  }
  if (renamed_) pthread_setname_np(pthread_self(), name_);
}

bool BackendThreads::waitEnded(std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (long id : started_) {
    while (alive(id)) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  return true;
}

}  // namespace scanner
