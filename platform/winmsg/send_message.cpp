#include "platform/winmsg/endpoint.h"
#include "platform/winmsg/frame.h"
#include "platform/winmsg/thread_state.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace winmsg {

using detail::Clock;
using detail::Frame;
using detail::OutConn;
using detail::ThreadState;

namespace {

thread_local std::error_code t_lastError;

int remainingMs(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

bool fail(Error error) {
  t_lastError = error;
  return false;
}

// Hands the request to the connection, waiting for room while the
// receiver's queue is full. False when nothing could be handed over.
bool handOver(ThreadState& state, const std::shared_ptr<OutConn>& conn, const Frame& frame,
              const std::optional<Clock::time_point>& deadline) {
  for (;;) {
    if (conn->dead) return fail(Error::kWindowGone);
    const ssize_t n = ::send(conn->fd, &frame, sizeof frame, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n == static_cast<ssize_t>(sizeof frame)) return true;
    if (n >= 0 || (errno != EAGAIN && errno != EINTR)) {
      state.ReadReplies(conn);  // notices the closed connection
      if (!conn->dead) {
        t_lastError = std::error_code(errno, std::generic_category());
        return false;
      }
      return fail(Error::kWindowGone);
    }
    const int wait = remainingMs(deadline);
    if (wait == 0) return fail(Error::kTimedOut);
    state.Pump(wait, conn->fd, POLLOUT);
  }
}

bool send(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
          std::optional<Clock::time_point> deadline, LRESULT* result) {
  t_lastError.clear();
  if (window == 0) return fail(Error::kWindowGone);
  ThreadState& state = ThreadState::Current();
  if (auto local = state.LocalWindow(window)) {
    // A window of this very thread: its procedure is called directly.
    const detail::ServingScope serving(state, 0);
    const LRESULT answer = local->proc(msg, wParam, lParam);
    if (result) *result = answer;
    return true;
  }
  std::error_code error;
  auto conn = state.Connection(window, deadline, error);
  if (!conn) {
    t_lastError = error;
    return false;
  }
  // Only a receiver that left requests unanswered can be hanging; a closed
  // connection is told as gone by the send itself.
  if ((flags & SMTO_ABORTIFHUNG) && !conn->abandoned.empty()) {
    state.ReadReplies(conn);
    if (conn->dead) return fail(Error::kWindowGone);
    if (!conn->abandoned.empty()) return fail(Error::kNotResponding);
  }
  const std::uint64_t seq = conn->nextSeq++;
  const Frame frame{detail::kRequest, msg, seq, static_cast<std::int64_t>(wParam), lParam};
  if (!handOver(state, conn, frame, deadline)) return false;
  conn->awaited[seq] = std::nullopt;
  for (;;) {
    auto it = conn->awaited.find(seq);
    if (it->second) {
      if (result) *result = *it->second;
      conn->awaited.erase(it);
      return true;
    }
    if (conn->dead) {
      conn->awaited.erase(it);
      return fail(Error::kWindowGone);
    }
    const int wait = remainingMs(deadline);
    if (wait == 0) {
      // Handed over, so it is still delivered; its late result is dropped.
      conn->awaited.erase(it);
      conn->abandoned.insert(seq);
      return fail(Error::kTimedOut);
    }
    state.Pump(wait);
  }
}

}  // namespace

namespace detail {
void SetLastError(std::error_code error) { t_lastError = error; }
}  // namespace detail

std::error_code GetLastError() { return t_lastError; }

LRESULT SendMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!send(window, msg, wParam, lParam, SMTO_NORMAL, std::nullopt, &result)) return 0;
  return result;
}

bool SendMessageTimeout(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                        UINT timeoutMs, LRESULT* result) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  return send(window, msg, wParam, lParam, flags, deadline, result);
}

bool IsWindow(HWND window) {
  if (window == 0) return false;
  if (auto* state = ThreadState::Existing(); state && state->LocalWindow(window)) return true;
  std::error_code error;
  const auto folder = detail::RuntimeFolder(error);
  if (!folder) return false;
  const int fd = detail::ConnectSocket(*folder + "/" + detail::SocketName(window));
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  return errno == EAGAIN;  // there, with a full backlog
}

std::uint64_t CurrentSender() {
  const ThreadState* state = ThreadState::Existing();
  return state ? state->serving : 0;
}

bool IsSenderConnected(std::uint64_t sender) {
  const ThreadState* state = ThreadState::Existing();
  return sender != 0 && state && state->Watching(sender);
}

bool ProcessMessages(int timeoutMs) {
  ThreadState* state = ThreadState::Existing();
  if (!state) return false;
  if (state->DispatchReady() > 0) return true;
  return state->Pump(timeoutMs);
}

}  // namespace winmsg
