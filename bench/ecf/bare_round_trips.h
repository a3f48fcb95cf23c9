#pragma once
// The anchor of the command channel's benches: request/reply round trips of
// 32-byte datagrams (the size of one window message on the wire) over a bare
// Unix-domain socket pair between this process and a forked echo child.

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>

namespace bench {

// Seconds taken by `count` round trips; -1 when the socket pair or the
// child could not be made or an exchange failed.
inline double bareRoundTrips(int count, std::string_view payload = {}) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return -1;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return -1;
  }
  if (child == 0) {
    ::close(fds[0]);
    char buffer[32];
    for (;;) {
      const ssize_t n = ::recv(fds[1], buffer, sizeof buffer, 0);
      if (n <= 0 || ::send(fds[1], buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  char request[32] = {}, reply[32];
  std::memcpy(request, payload.data(), std::min(payload.size(), sizeof request));
  // One exchange before the clock starts: the child is up and scheduled.
  bool ok = ::send(fds[0], request, sizeof request, MSG_NOSIGNAL) == sizeof request &&
            ::recv(fds[0], reply, sizeof reply, 0) == sizeof reply;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count && ok; ++i) {
    ok = ::send(fds[0], request, sizeof request, MSG_NOSIGNAL) == sizeof request &&
         ::recv(fds[0], reply, sizeof reply, 0) == sizeof reply;
  }
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::close(fds[0]);
  ::waitpid(child, nullptr, 0);
  return ok ? elapsed : -1;
}

}  // namespace bench
