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

// The echo child, kept for timed runs in between other work.
class BareEcho {
 public:
  explicit BareEcho(std::string_view payload = {}) {
    std::memcpy(request_, payload.data(), std::min(payload.size(), sizeof request_));
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      ::close(fds[0]);
      char buffer[32];
      for (;;) {
        const ssize_t n = ::recv(fds[1], buffer, sizeof buffer, 0);
        if (n <= 0 || ::send(fds[1], buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
      }
      ::_exit(0);
    }
    ::close(fds[1]);
    fd_ = fds[0];
    // One exchange before any clock starts: the child is up and scheduled.
    if (child_ < 0 || !exchange()) stop();
  }
  ~BareEcho() { stop(); }
  BareEcho(const BareEcho&) = delete;
  BareEcho& operator=(const BareEcho&) = delete;

  // Seconds taken by `count` round trips; -1 when an exchange failed.
  double run(int count) {
    bool ok = fd_ >= 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count && ok; ++i) ok = exchange();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return ok ? elapsed : -1;
  }

 private:
  bool exchange() {
    return ::send(fd_, request_, sizeof request_, MSG_NOSIGNAL) == sizeof request_ &&
           ::recv(fd_, reply_, sizeof reply_, 0) == sizeof reply_;
  }
  void stop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
    child_ = -1;
  }

  char request_[32] = {};
  char reply_[32] = {};
  int fd_ = -1;
  pid_t child_ = -1;
};

// Seconds taken by `count` round trips with a fresh child; -1 on a failure.
inline double bareRoundTrips(int count, std::string_view payload = {}) {
  BareEcho echo(payload);
  return echo.run(count);
}

}  // namespace bench
