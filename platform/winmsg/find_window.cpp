#include "platform/winmsg/endpoint.h"
#include "platform/winmsg/thread_state.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace winmsg {
namespace {

enum class Liveness { kAlive, kDead, kUnknown };

Liveness probe(const std::string& folder, HWND window) {
  if (auto* state = detail::ThreadState::Existing(); state && state->LocalWindow(window)) {
    return Liveness::kAlive;
  }
  const std::string path = folder + "/" + detail::SocketName(window);
  const int fd = detail::ConnectSocket(path);
  if (fd >= 0) {
    ::close(fd);
    return Liveness::kAlive;
  }
  if (errno == EAGAIN) return Liveness::kAlive;
  if (errno == ECONNREFUSED) {
    // A socket nobody listens on: its program ended without cleaning up.
    ::unlink(path.c_str());
    return Liveness::kDead;
  }
  if (errno == ENOENT) return Liveness::kDead;
  return Liveness::kUnknown;
}

}  // namespace

std::vector<WindowInfo> EnumWindows() {
  std::vector<WindowInfo> windows;
  std::error_code error;
  const auto folder = detail::RuntimeFolder(error);
  if (!folder) {
    detail::SetLastError(error);
    return windows;
  }
  DIR* dir = ::opendir(folder->c_str());
  if (!dir) {
    detail::SetLastError(std::error_code(errno, std::generic_category()));
    return windows;
  }
  std::vector<std::pair<std::string, WindowInfo>> entries;
  while (const dirent* entry = ::readdir(dir)) {
    if (auto info = detail::ParseTitleEntry(entry->d_name)) {
      entries.emplace_back(entry->d_name, std::move(*info));
    }
  }
  ::closedir(dir);
  for (auto& [name, info] : entries) {
    switch (probe(*folder, info.handle)) {
      case Liveness::kAlive:
        windows.push_back(std::move(info));
        break;
      case Liveness::kDead:
        ::unlink((*folder + "/" + name).c_str());
        break;
      case Liveness::kUnknown:
        break;
    }
  }
  std::sort(windows.begin(), windows.end(),
            [](const WindowInfo& a, const WindowInfo& b) { return a.handle < b.handle; });
  return windows;
}

HWND FindWindow(std::string_view title) {
  for (const auto& window : EnumWindows()) {
    if (window.title == title) return window.handle;
  }
  return 0;
}

}  // namespace winmsg
