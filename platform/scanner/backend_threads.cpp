#include "platform/scanner/backend_threads.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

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

std::string linkOf(const std::string& fd) {
  std::error_code error;
  const auto target = std::filesystem::read_symlink("/proc/self/fd/" + fd, error);
  return error ? std::string() : target.string();
}

// The descriptor of this process that reads the pipe the thread is blocked
// writing into; -1 when it is not (running, elsewhere, gone). The kernel
// tells the call a blocked thread is in, and the descriptor it writes to.
// The standard streams are never taken: they are not a reader's pipe.
int pipeWrittenBy(long id) {
  std::ifstream call("/proc/self/task/" + std::to_string(id) + "/syscall");
  long nr = -1;
  std::string fd;
  if (!(call >> nr >> fd) || (nr != SYS_write && nr != SYS_writev)) return -1;
  const long written = std::strtol(fd.c_str(), nullptr, 16);
  if (written <= 2) return -1;
  const std::string pipe = linkOf(std::to_string(written));
  if (pipe.rfind("pipe:", 0) != 0) return -1;
  std::error_code error;
  for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    const int other = std::atoi(name.c_str());
    if (other > 2 && other != written && linkOf(name) == pipe &&
        (::fcntl(other, F_GETFL) & O_ACCMODE) == O_RDONLY)
      return other;
  }
  return -1;
}

// Reads and drops what the pipe holds now; true when it held anything.
bool dropWaiting(int fd, std::vector<char>& buffer) {
  bool any = false;
  pollfd ready{fd, POLLIN, 0};
  while (::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) &&
         ::read(fd, buffer.data(), buffer.size()) > 0)
    any = true;
  return any;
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

bool BackendThreads::drainUntilEnded(std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    bool running = false, dropped = false;
    for (long id : started_) {
      if (!alive(id)) continue;
      running = true;
      const int fd = pipeWrittenBy(id);
      if (fd >= 0) dropped = dropWaiting(fd, buffer) || dropped;
    }
    if (!running) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!dropped) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

}  // namespace scanner
