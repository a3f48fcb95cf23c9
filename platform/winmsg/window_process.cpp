#include "platform/winmsg/endpoint.h"
#include "platform/winmsg/thread_state.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace winmsg {

bool IsThreadWindow(HWND window) {
  const auto* state = detail::ThreadState::Existing();
  return window != 0 && state && state->LocalWindow(window);
}

long GetWindowProcessId(HWND window) {
  if (IsThreadWindow(window)) return static_cast<long>(::getpid());
  std::error_code error;
  const auto folder = detail::RuntimeFolder(error);
  if (!folder) {
    detail::SetLastError(error);
    return 0;
  }
  // The credentials a connection carries are those of the process that
  // listens: the window's maker. The window sees a connection that closes
  // at once, as when its existence is probed.
  const int fd = detail::ConnectSocket(*folder + "/" + detail::SocketName(window));
  if (fd < 0) {
    detail::SetLastError(errno == ENOENT || errno == ECONNREFUSED
                             ? make_error_code(Error::kWindowGone)
                             : std::error_code(errno, std::generic_category()));
    return 0;
  }
  ucred credentials{};
  socklen_t length = sizeof credentials;
  const bool known = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0;
  const int saved = errno;
  ::close(fd);
  if (!known) {
    detail::SetLastError(std::error_code(saved, std::generic_category()));
    return 0;
  }
  detail::SetLastError({});
  return static_cast<long>(credentials.pid);
}

}  // namespace winmsg
