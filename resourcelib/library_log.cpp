#include "resourcelib/library_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace trov5wui {
namespace {

struct LogSwitch {
  std::mutex mutex;  // held for a whole append, so lines stay whole and in order
  std::string path;
};

// Never destroyed: a worker may still append while the process exits.
LogSwitch& logSwitch() {
  static LogSwitch* instance = new LogSwitch;
  return *instance;
}

// Counts characters, not bytes, of a UTF-8 path.
std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

void SetLogFile(std::string path) {
  LogSwitch& log = logSwitch();
  std::lock_guard lock(log.mutex);
  log.path = std::move(path);
}

void AppendLog(std::string_view text) noexcept {
  try {
    std::string onDisk;
    onDisk.reserve(text.size() + 8);
    for (char c : text) {
      if (c == '\n') onDisk += '\r';
      onDisk += c;
    }
    LogSwitch& log = logSwitch();
    std::lock_guard lock(log.mutex);
    if (characters(log.path) < 2) return;
    int fd;
    do {
      fd = ::open(log.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return;
    writeAll(fd, onDisk);
    ::close(fd);
  } catch (...) {
    // Out of memory: the text is lost, the caller goes on.
  }
}

}  // namespace trov5wui
