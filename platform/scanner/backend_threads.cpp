#include "platform/scanner/backend_threads.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace scanner {
namespace {

std::set<long> threadsOfThisProcess() {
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

bool alive(long id) {
  std::error_code error;
  return std::filesystem::exists("/proc/self/task/" + std::to_string(id), error);
}

}  // namespace

void BackendThreads::noteBefore() {
  before_ = threadsOfThisProcess();
  started_.clear();
}

void BackendThreads::noteStarted() {
  started_.clear();
  for (long id : threadsOfThisProcess())
    if (!before_.count(id)) started_.insert(id);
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
